// Feeds readKey from a list of keys; running out of keys fails the test instead of
// blocking. Restores no source on destruction: every test installs its own.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "platform/keyboard.h"
#include "support/test_sources.h"

struct KeyScriptExhausted : std::runtime_error {
    KeyScriptExhausted() : std::runtime_error("the key script ran out of keys") {}
};

inline constexpr DosKey keyChar(char c) { return DosKey{static_cast<uint8_t>(c), false}; }
inline constexpr DosKey keyExtended(uint8_t scan) { return DosKey{scan, true}; }
inline constexpr DosKey KEY_UP_ARROW = keyExtended(SCAN_UP);
inline constexpr DosKey KEY_DOWN_ARROW = keyExtended(SCAN_DOWN);
inline constexpr DosKey KEY_LEFT_ARROW = keyExtended(SCAN_LEFT);
inline constexpr DosKey KEY_RIGHT_ARROW = keyExtended(SCAN_RIGHT);
inline constexpr DosKey KEY_DELETE_KEY = keyExtended(SCAN_DELETE);
inline constexpr DosKey KEY_ENTER_KEY = keyChar('\r');
inline constexpr DosKey KEY_ESCAPE_KEY = keyChar('\x1b');
inline constexpr DosKey KEY_TAB_KEY = keyChar('\t');
inline constexpr DosKey KEY_BACKSPACE_KEY = keyChar('\b');

class ScriptedKeys {
public:
    ScriptedKeys() { install(); }
    ScriptedKeys(std::initializer_list<DosKey> keys) : keys_(keys) { install(); }

    void add(DosKey key) { keys_.push_back(key); }
    void type(const char* text) {
        for (const char* p = text; *p != '\0'; ++p) {
            add(keyChar(*p));
        }
    }
    // Keys not read yet.
    std::size_t remaining() const { return keys_.size() - next_; }

private:
    void install() {
        setTestKeySource([this]() -> DosKey {
            if (next_ >= keys_.size()) {
                throw KeyScriptExhausted();
            }
            return keys_[next_++];
        });
    }

    std::vector<DosKey> keys_;
    std::size_t next_ = 0;
};
