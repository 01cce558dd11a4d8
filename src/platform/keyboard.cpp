/*
 * Turns keys from the installed source into DOS-style codes, holding an extended key's scan code
 * between two readKey calls.
 */
#include "platform/keyboard.h"

#include <stdexcept>
#include <utility>

namespace {

KeySource keySource;
int pendingScanCode = -1;

}  // namespace

void setKeySource(KeySource source) {
    keySource = std::move(source);
    // A code held from the old source must not come out as the new one's first key.
    pendingScanCode = -1;
}

int readKey() {
    if (pendingScanCode >= 0) {
        const int code = pendingScanCode;
        pendingScanCode = -1;
        return code;
    }
    if (!keySource) {
        throw std::logic_error("readKey: no key source");
    }
    const DosKey key = keySource();
    if (key.extended) {
        pendingScanCode = key.code;
        return 0;
    }
    return key.code;
}
