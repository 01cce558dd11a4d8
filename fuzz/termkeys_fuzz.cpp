// Arbitrary terminal input through the key decoder: every byte is taken by some key,
// nothing is read past the input, and the key's bytes are the bytes it took.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/termkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
