// Installing any callable (a lambda with captures, a script object) as the key source or
// the raw byte source, which themselves take a plain function and a context.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/capture.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

inline std::function<DosKey()>& testKeySource() {
    static std::function<DosKey()> source;
    return source;
}

inline void setTestKeySource(std::function<DosKey()> source) {
    testKeySource() = std::move(source);
    setKeySource([](void*) { return testKeySource()(); }, nullptr);
}

inline std::function<int()>& testRawByteSource() {
    static std::function<int()> source;
    return source;
}

// An empty function clears the source.
inline void setTestRawByteSource(std::function<int()> source) {
    testRawByteSource() = std::move(source);
    if (testRawByteSource()) {
        setRawByteSourceForTesting([](void*) { return testRawByteSource()(); }, nullptr);
    } else {
        setRawByteSourceForTesting(nullptr, nullptr);
    }
}

// While set, everything written to the console is appended to *transcript; nullptr
// turns it off.
inline void setTestTranscript(std::string* transcript) {
    if (transcript == nullptr) {
        setConsoleTranscript(nullptr, nullptr);
        return;
    }
    setConsoleTranscript([](const char* bytes, std::size_t length,
                            void* context) { static_cast<std::string*>(context)->append(bytes, length); },
                         transcript);
}
