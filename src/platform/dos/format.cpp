#include "platform/dos/format.h"

#include <cstdint>

namespace {

// Where the characters go: stored while there is room, always counted.
struct Output {
    char* out;
    std::size_t room;  // characters that can still be stored, the terminator not counted
    std::size_t length;
};

void put(Output& o, char c) {
    if (o.length < o.room) {
        o.out[o.length] = c;
    }
    ++o.length;
}

void putRepeated(Output& o, char c, int count) {
    for (int i = 0; i < count; ++i) {
        put(o, c);
    }
}

struct Directive {
    bool left;
    bool zero;
    bool plus;
    bool space;
    bool alternate;
    int width;
    int precision;  // -1: none given
};

// Writes sign or prefix, padding and digits as one field.
void putField(Output& o, const Directive& directive, const char* prefix, const char* digits, int digitCount) {
    int prefixLength = 0;
    while (prefix[prefixLength] != '\0') {
        ++prefixLength;
    }
    const int zeros = directive.precision > digitCount ? directive.precision - digitCount : 0;
    const int body = prefixLength + zeros + digitCount;
    const int padding = directive.width > body ? directive.width - body : 0;
    const bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
    if (!directive.left && !zeroPad) {
        putRepeated(o, ' ', padding);
    }
    for (int i = 0; i < prefixLength; ++i) {
        put(o, prefix[i]);
    }
    if (zeroPad) {
        putRepeated(o, '0', padding);
    }
    putRepeated(o, '0', zeros);
    for (int i = 0; i < digitCount; ++i) {
        put(o, digits[i]);
    }
    if (directive.left) {
        putRepeated(o, ' ', padding);
    }
}

void putNumber(Output& o, Directive directive, uint32_t value, bool negative, unsigned base, bool upper, bool isSigned,
               bool pointer) {
    char digits[12];
    int count = 0;
    const char* const table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are made in reverse, then turned round.
    char reversed[12];
    const bool zero = value == 0;
    while (value != 0) {
        reversed[count++] = table[value % base];
        value /= base;
    }
    if (count == 0 && directive.precision != 0) {
        reversed[count++] = '0';
    }
    for (int i = 0; i < count; ++i) {
        digits[i] = reversed[count - 1 - i];
    }
    const char* prefix = "";
    if (isSigned) {
        prefix = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
    } else if (pointer || (directive.alternate && base == 16 && !zero)) {
        prefix = upper ? "0X" : "0x";
    } else if (directive.alternate && base == 8 && directive.precision <= count && (count == 0 || digits[0] != '0')) {
        prefix = "0";  // the alternate form of octal starts with a 0
    }
    putField(o, directive, prefix, digits, count);
}

int readNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

}  // namespace

int formatText(char* out, std::size_t size, const char* format, va_list args) {
    Output o{out, size == 0 ? 0 : size - 1, 0};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            put(o, *p);
            continue;
        }
        ++p;
        Directive directive{false, false, false, false, false, 0, -1};
        for (;; ++p) {
            if (*p == '-') {
                directive.left = true;
            } else if (*p == '0') {
                directive.zero = true;
            } else if (*p == '+') {
                directive.plus = true;
            } else if (*p == ' ') {
                directive.space = true;
            } else if (*p == '#') {
                directive.alternate = true;
            } else {
                break;
            }
        }
        if (*p == '*') {
            directive.width = va_arg(args, int);
            if (directive.width < 0) {
                directive.left = true;
                directive.width = -directive.width;
            }
            ++p;
        } else {
            directive.width = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                directive.precision = va_arg(args, int);
                if (directive.precision < 0) {
                    directive.precision = -1;
                }
                ++p;
            } else {
                directive.precision = readNumber(p);
            }
        }
        int shortness = 0;  // 1: h, 2: hh
        bool wide = false;  // l or z: a long or a size_t
        for (;; ++p) {
            if (*p == 'h') {
                ++shortness;
            } else if (*p == 'l' || *p == 'z') {
                wide = true;
            } else {
                break;
            }
        }
        const char conversion = *p;
        switch (conversion) {
            case 'd':
            case 'i': {
                long value = wide ? va_arg(args, long) : va_arg(args, int);
                if (shortness == 1) {
                    value = static_cast<short>(value);
                } else if (shortness >= 2) {
                    // %hhd: the value as the signed char it was passed as.
                    value = static_cast<signed char>(value);  // NOLINT(bugprone-signed-char-misuse)
                }
                const bool negative = value < 0;
                const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
                putNumber(o, directive, magnitude, negative, 10, false, true, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                unsigned long value = wide ? va_arg(args, unsigned long) : va_arg(args, unsigned);
                if (shortness == 1) {
                    value = static_cast<unsigned short>(value);
                } else if (shortness >= 2) {
                    value = static_cast<unsigned char>(value);
                }
                const unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
                putNumber(o, directive, static_cast<uint32_t>(value), false, base, conversion == 'X', false, false);
                break;
            }
            case 'p': {
                const auto value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                directive.precision = -1;
                putNumber(o, directive, static_cast<uint32_t>(value), false, 16, false, false, true);
                break;
            }
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                directive.precision = -1;
                putField(o, directive, "", &c, 1);
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) {
                    text = "(null)";
                }
                int length = 0;
                while (text[length] != '\0' && (directive.precision < 0 || length < directive.precision)) {
                    ++length;
                }
                directive.precision = -1;
                directive.zero = false;
                putField(o, directive, "", text, length);
                break;
            }
            case '%':
                put(o, '%');
                break;
            default:
                // An unknown conversion is shown as written; the end of the text ends it.
                if (conversion == '\0') {
                    --p;
                } else {
                    put(o, '%');
                    put(o, conversion);
                }
                break;
        }
    }
    if (size != 0) {
        out[o.length < o.room ? o.length : o.room] = '\0';
    }
    return static_cast<int>(o.length);
}
