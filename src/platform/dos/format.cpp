#include "platform/dos/format.h"

#include <cstdarg>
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

// A number to write: its magnitude and how it is to be shown.
enum NumberForm {
    NUMBER_SIGNED,    // d, i: a sign when negative, or by the flags + and blank
    NUMBER_UNSIGNED,  // u, x, X, o: the alternate form's prefix by the flag #
    NUMBER_POINTER,   // p: always 0x
};

struct Number {
    uint32_t magnitude;
    bool negative;
    unsigned base;
    bool upper;  // X: capital digits and prefix
    NumberForm form;
};

// The digits of the magnitude, most significant first; none for a zero of precision 0.
int numberDigits(const Number& number, int precision, char* digits) {
    const char* const table = number.upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[12];
    int count = 0;
    for (uint32_t value = number.magnitude; value != 0; value /= number.base) {
        reversed[count++] = table[value % number.base];
    }
    if (count == 0 && precision != 0) {
        reversed[count++] = '0';
    }
    for (int i = 0; i < count; ++i) {
        digits[i] = reversed[count - 1 - i];
    }
    return count;
}

// The sign or prefix that stands before the digits.
const char* numberPrefix(const Number& number, const Directive& directive, const char* digits, int count) {
    if (number.form == NUMBER_SIGNED) {
        return number.negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
    }
    if (number.form == NUMBER_POINTER || (directive.alternate && number.base == 16 && number.magnitude != 0)) {
        return number.upper ? "0X" : "0x";
    }
    if (directive.alternate && number.base == 8 && directive.precision <= count && (count == 0 || digits[0] != '0')) {
        return "0";  // the alternate form of octal starts with a 0
    }
    return "";
}

void putNumber(Output& o, const Directive& directive, const Number& number) {
    char digits[12];
    const int count = numberDigits(number, directive.precision, digits);
    putField(o, directive, numberPrefix(number, directive, digits, count), digits, count);
}

int readNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

// The arguments, passed on by reference (a va_list itself may be an array).
struct Arguments {
    va_list list;
};

// The length modifier: how many h, or an l or z.
struct Length {
    int shortness;  // 1: h, 2: hh
    bool wide;      // l or z: a long or a size_t
};

void readFlags(const char*& p, Directive& directive) {
    for (;; ++p) {
        switch (*p) {
            case '-':
                directive.left = true;
                break;
            case '0':
                directive.zero = true;
                break;
            case '+':
                directive.plus = true;
                break;
            case ' ':
                directive.space = true;
                break;
            case '#':
                directive.alternate = true;
                break;
            default:
                return;
        }
    }
}

// Width and precision, each written out or "*" for an argument. A negative width from an
// argument is the flag - and its magnitude; a negative precision is none.
void readWidthAndPrecision(const char*& p, Directive& directive, Arguments& args) {
    if (*p == '*') {
        directive.width = va_arg(args.list, int);
        if (directive.width < 0) {
            directive.left = true;
            directive.width = -directive.width;
        }
        ++p;
    } else {
        directive.width = readNumber(p);
    }
    if (*p != '.') {
        return;
    }
    ++p;
    if (*p == '*') {
        directive.precision = va_arg(args.list, int);
        if (directive.precision < 0) {
            directive.precision = -1;
        }
        ++p;
    } else {
        directive.precision = readNumber(p);
    }
}

Length readLength(const char*& p) {
    Length length{0, false};
    for (;; ++p) {
        if (*p == 'h') {
            ++length.shortness;
        } else if (*p == 'l' || *p == 'z') {
            length.wide = true;
        } else {
            return length;
        }
    }
}

Number signedNumber(Arguments& args, Length length) {
    long value = length.wide ? va_arg(args.list, long) : va_arg(args.list, int);
    if (length.shortness == 1) {
        value = static_cast<short>(value);
    } else if (length.shortness >= 2) {
        // %hhd: the value as the signed char it was passed as.
        value = static_cast<signed char>(value);  // NOLINT(bugprone-signed-char-misuse)
    }
    const bool negative = value < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return Number{magnitude, negative, 10, false, NUMBER_SIGNED};
}

Number unsignedNumber(Arguments& args, Length length, char conversion) {
    unsigned long value = length.wide ? va_arg(args.list, unsigned long) : va_arg(args.list, unsigned);
    if (length.shortness == 1) {
        value = static_cast<unsigned short>(value);
    } else if (length.shortness >= 2) {
        value = static_cast<unsigned char>(value);
    }
    const unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
    return Number{static_cast<uint32_t>(value), false, base, conversion == 'X', NUMBER_UNSIGNED};
}

void putString(Output& o, Directive directive, const char* text) {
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
}

// Writes one conversion. False when the format ended instead (a '%' at its end).
bool putConversion(Output& o, Directive directive, Length length, char conversion, Arguments& args) {
    switch (conversion) {
        case 'd':
        case 'i':
            putNumber(o, directive, signedNumber(args, length));
            return true;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            putNumber(o, directive, unsignedNumber(args, length, conversion));
            return true;
        case 'p': {
            const auto value = reinterpret_cast<uintptr_t>(va_arg(args.list, void*));
            directive.precision = -1;
            putNumber(o, directive, Number{static_cast<uint32_t>(value), false, 16, false, NUMBER_POINTER});
            return true;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(args.list, int));
            directive.precision = -1;
            putField(o, directive, "", &c, 1);
            return true;
        }
        case 's':
            putString(o, directive, va_arg(args.list, const char*));
            return true;
        case '%':
            put(o, '%');
            return true;
        case '\0':
            return false;
        default:
            // An unknown conversion is shown as written.
            put(o, '%');
            put(o, conversion);
            return true;
    }
}

}  // namespace

int formatText(char* out, std::size_t size, const char* format, va_list list) {
    Output o{out, size == 0 ? 0 : size - 1, 0};
    Arguments args;
    va_copy(args.list, list);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            put(o, *p);
            continue;
        }
        ++p;
        Directive directive{false, false, false, false, false, 0, -1};
        readFlags(p, directive);
        readWidthAndPrecision(p, directive, args);
        const Length length = readLength(p);
        if (!putConversion(o, directive, length, *p, args)) {
            break;  // the end of the text ends the directive
        }
    }
    va_end(args.list);
    if (size != 0) {
        out[o.length < o.room ? o.length : o.room] = '\0';
    }
    return static_cast<int>(o.length);
}
