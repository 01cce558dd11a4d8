// Comparisons of INI keys and values without regard to the case of letters,
// and the reading of hexadecimal scan codes.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when equal once A-Z are taken as a-z, else the difference of the first pair that differs.
int compareNoCase(const char* a, const char* b);
// The same over at most the first n characters.
int compareNoCaseN(const char* a, const char* b, std::size_t n);

// A letter A-Z as a-z; every other character as it is.
constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a hexadecimal digit, or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(c | 0x20);  // 'A'-'F' to 'a'-'f'; nothing else lands there
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// 1 and the value for the length characters at text (no terminator among them) when they
// are 0 to 4 hexadecimal digits (none is 0); 0 otherwise, the value untouched. Inline, for
// the reader's hot path.
inline int parseHexDigits(const char* text, std::size_t length, uint16_t* value) {
    constexpr std::size_t MOST_DIGITS = 4;
    if (length > MOST_DIGITS) {
        return 0;
    }
    unsigned result = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) {
            return 0;
        }
        result = result * 16 + static_cast<unsigned>(digit);
    }
    *value = static_cast<uint16_t>(result);
    return 1;
}
