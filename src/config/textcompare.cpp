#include "config/textcompare.h"

#include <cstring>

namespace {

constexpr std::size_t HEX_DIGIT_BUDGET = 4;

}  // namespace

int compareNoCaseN(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const int cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) {
            return ca - cb;
        }
        if (ca == 0) {
            return 0;
        }
    }
    return 0;
}

int compareNoCase(const char* a, const char* b) { return compareNoCaseN(a, b, static_cast<std::size_t>(-1)); }

int parseHex16(const char* text, uint16_t* value) {
    if (text == nullptr || value == nullptr) {
        return 0;
    }
    // A text longer than four digits is refused without being measured to its end.
    return parseHexDigits(text, strnlen(text, HEX_DIGIT_BUDGET + 1), value);
}
