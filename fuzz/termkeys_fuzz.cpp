// Arbitrary terminal input through the key decoder, with an entry's key strings merged
// in that overlap the common forms and each other: every byte is taken by some key,
// nothing is read past the input, and the key's bytes are the bytes it took.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/termkeys.h"

namespace {

const char* overlappingEntry(const char* name) {
    const struct {
        const char* name;
        const char* text;
    } strings[] = {{"kcuu1", "\x1b[Zu"},
                   {"kcud1", "\x1b[Zuv"},
                   {"kf1",
                    "\x1b"
                    "B"},
                   {"kbs", "\x1b[3~"},
                   {"khome", "\x1b[1;5"},
                   {"kend", "\x1b[[A"}};
    for (const auto& s : strings) {
        if (std::strcmp(s.name, name) == 0) {
            return s.text;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool learned = (learnTerminfoKeys(overlappingEntry), true);
    (void)learned;
    std::size_t offset = 0;
    while (offset < size) {
        TermKey key{};
        // Not final first: a prefix may wait for more; then final, as after the escape delay.
        std::size_t used = decodeTermKey(data + offset, size - offset, false, &key);
        if (used == 0) {
            used = decodeTermKey(data + offset, size - offset, true, &key);
        }
        if (used == 0 || used > size - offset) {
            std::abort();
        }
        if (key.length > TERM_KEY_MAX_BYTES || std::memcmp(key.bytes, data + offset, key.length) != 0) {
            std::abort();
        }
        offset += used;
    }
    return 0;
}
