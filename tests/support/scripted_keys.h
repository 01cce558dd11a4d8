// Feeds readKey from a list of keys; running out of keys fails the test instead of
// blocking. A look-around, when given, runs before each key is handed out: the screen as
// the user sees it while the program waits. Restores no source on destruction: every
// test installs its own.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>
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

// The keys that type text, one character each.
inline std::vector<DosKey> typedKeys(const char* text) {
    std::vector<DosKey> keys;
    for (const char* p = text; *p != '\0'; ++p) {
        keys.push_back(keyChar(*p));
    }
    return keys;
}

class ScriptedKeys {
public:
    ScriptedKeys() { install(); }
    ScriptedKeys(std::initializer_list<DosKey> keys) : keys_(keys) { install(); }
    explicit ScriptedKeys(std::function<void()> look) : look_(std::move(look)) { install(); }
    // The source holds this object's address.
    ScriptedKeys(const ScriptedKeys&) = delete;
    ScriptedKeys& operator=(const ScriptedKeys&) = delete;

    ScriptedKeys& add(DosKey key) {
        keys_.push_back(key);
        return *this;
    }
    ScriptedKeys& press(std::initializer_list<DosKey> keys) {
        keys_.insert(keys_.end(), keys);
        return *this;
    }
    ScriptedKeys& press(const std::vector<DosKey>& keys) {
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        return *this;
    }
    ScriptedKeys& repeat(DosKey key, int times) {
        keys_.insert(keys_.end(), static_cast<std::size_t>(times), key);
        return *this;
    }
    ScriptedKeys& type(const char* text) { return press(typedKeys(text)); }

    // Keys handed out so far, and keys not read yet.
    std::size_t taken() const { return next_; }
    std::size_t remaining() const { return keys_.size() - next_; }

private:
    void install() {
        setTestKeySource([this]() -> DosKey {
            if (look_) {
                look_();
            }
            if (next_ >= keys_.size()) {
                throw KeyScriptExhausted();
            }
            return keys_[next_++];
        });
    }

    std::function<void()> look_;
    std::vector<DosKey> keys_;
    std::size_t next_ = 0;
};
