// Feeds readKey from a list of keys like ScriptedKeys, and calls a look-around before
// handing out each key: the screen as the user sees it while the program waits. Running
// out of keys throws KeyScriptExhausted.
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "support/scripted_keys.h"
#include "support/test_sources.h"

class WatchedKeys {
public:
    explicit WatchedKeys(std::function<void()> look) : look_(std::move(look)) {
        setTestKeySource([this]() -> DosKey {
            look_();
            if (next_ >= keys_.size()) {
                throw KeyScriptExhausted();
            }
            return keys_[next_++];
        });
    }

    WatchedKeys& press(std::initializer_list<DosKey> keys) {
        keys_.insert(keys_.end(), keys);
        return *this;
    }
    WatchedKeys& press(const std::vector<DosKey>& keys) {
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        return *this;
    }
    WatchedKeys& repeat(DosKey key, int times) {
        keys_.insert(keys_.end(), static_cast<std::size_t>(times), key);
        return *this;
    }
    WatchedKeys& type(const char* text) {
        for (const char* p = text; *p != '\0'; ++p) {
            keys_.push_back(keyChar(*p));
        }
        return *this;
    }
    // Keys handed out so far.
    std::size_t taken() const { return next_; }

private:
    std::function<void()> look_;
    std::vector<DosKey> keys_;
    std::size_t next_ = 0;
};
