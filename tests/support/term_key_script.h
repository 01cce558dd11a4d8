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

// The key the decoder makes of bytes: an escape sequence, known to the key table (then
// with its row) or not, such as a kitty key event.
inline TermKey escapeKey(const std::string& bytes) {
    TermKey key = {};
    if (decodeTermKey(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, &key) != bytes.size()) {
        throw std::invalid_argument("not one key: " + bytes);
    }
    return key;
}

inline TermKey characterKey(char32_t character, bool keypad = false) {
    TermKey key = {};
    key.type = TermKeyType::Character;
    key.character = character;
    key.keypad = keypad;
    if (character < 0x80) {
        key.length = 1;
        key.bytes[0] = static_cast<char>(character);
    }
    return key;
}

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
