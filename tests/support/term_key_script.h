// Terminal keys for the capture's sources, as the terminal layer hands them on. A
// script that runs out answers "time ran out" to a read with a time limit and throws
// TermKeyScriptExhausted to one that would wait for ever.
#pragma once

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/termcapture.h"
#include "platform/terminal/termkeys.h"

struct TermKeyScriptExhausted : std::runtime_error {
    TermKeyScriptExhausted() : std::runtime_error("the terminal key script ran out of keys") {}
};

inline TermKey termKey(TermKeyType type, const std::string& bytes = "") {
    TermKey key = {};
    key.type = type;
    key.length = static_cast<uint8_t>(bytes.size());
    std::memcpy(key.bytes, bytes.data(), bytes.size());
    return key;
}

inline TermKey characterKey(char32_t character, bool keypad = false) {
    TermKey key = termKey(TermKeyType::Character, character < 0x80 ? std::string(1, static_cast<char>(character)) : "");
    key.character = character;
    key.keypad = keypad;
    return key;
}

inline TermKey functionKey(uint8_t number) {
    TermKey key = termKey(TermKeyType::Function);
    key.function = number;
    return key;
}

// An escape sequence the key table does not know, such as a kitty key event.
inline TermKey escapeKey(const std::string& bytes) { return termKey(TermKeyType::Unknown, bytes); }

class TermKeyScript {
public:
    TermKeyScript(std::initializer_list<TermKey> keys) : keys_(keys) {}

    TermKeyReader reader() {
        return {[](void* script, TermKey* key, int timeoutMs) {
                    return static_cast<TermKeyScript*>(script)->nextKey(key, timeoutMs);
                },
                this};
    }
    bool nextKey(TermKey* key, int timeoutMs) {
        if (next_ >= keys_.size()) {
            if (timeoutMs < 0) {
                throw TermKeyScriptExhausted();
            }
            return false;
        }
        *key = keys_[next_++];
        return true;
    }
    std::size_t remaining() const { return keys_.size() - next_; }

private:
    std::vector<TermKey> keys_;
    std::size_t next_ = 0;
};
