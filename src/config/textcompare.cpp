#include "config/textcompare.h"

namespace {

int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

constexpr int HEX_DIGIT_BUDGET = 4;

}  // namespace

int compareNoCaseN(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = lowerAscii(static_cast<unsigned char>(a[i]));
        const int cb = lowerAscii(static_cast<unsigned char>(b[i]));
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
    unsigned result = 0;
    int budget = HEX_DIGIT_BUDGET;
    for (const char* p = text; *p != '\0'; ++p) {
        if (budget == 0) {
            return 0;
        }
        const int digit = hexDigitValue(*p);
        if (digit < 0) {
            return 0;
        }
        result = result * 16 + static_cast<unsigned>(digit);
        --budget;
    }
    *value = static_cast<uint16_t>(result);
    return 1;
}
