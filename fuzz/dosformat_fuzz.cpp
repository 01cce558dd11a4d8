// The DOS build's printf against the C library's: each conversion the input describes
// (flags, width, precision, length, conversion and its argument) is formatted by both,
// into a buffer whose size the input also picks, and the answers must agree.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dos/format.h"

namespace {

// Gives formatText the variadic shape of snprintf, so that both sides can be called with the same
// argument list.
int ours(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = formatText(out, size, format, args);
    va_end(args);
    return length;
}

struct Input {
    const uint8_t* data;
    std::size_t left;
    // Once the input is used up this answers 0 and leaves the pointer alone, so a case begun on
    // the last bytes is completed with zeros.
    uint8_t take() {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
};

// All 96 bytes are compared, not just the text up to its NUL, so a write beyond the room given
// counts as a difference too.
void compare(const char* format, std::size_t size, int a, int b, const char* mine, const char* libc) {
    if (a != b || std::memcmp(mine, libc, 96) != 0) {
        std::fprintf(stderr, "format \"%s\" into %zu: %d against %d\n", format, size, a, b);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in{data, size};
    static const char conversions[] = "diuxXocs%";
    static const char* const texts[] = {"", "a", "default", "Pelno Configuration Utility 1.05"};
    // Each case takes eleven bytes whatever its conversion, even where a byte goes unused, so
    // changing one choice does not shift the cases after it.
    while (in.left > 0) {
        // The longest format needs 16 bytes: letter, '%', five flags, two width digits, three for
        // the precision, two for the length, the conversion and the NUL.
        char format[40];
        std::size_t n = 0;
        format[n++] = static_cast<char>(in.take() % 26 + 'a');  // some text in front
        format[n++] = '%';
        // The subtraction leaves out the array's closing NUL, so the choice falls on one of nine
        // conversions.
        const char conversion = conversions[in.take() % (sizeof conversions - 1)];
        const bool isNumber = conversion != 'c' && conversion != 's' && conversion != '%';
        // Only what C defines: for characters and texts no flag but '-', for "%%" nothing.
        const uint8_t flags = static_cast<uint8_t>(in.take() & (isNumber ? 0x1F : conversion == '%' ? 0 : 0x01));
        for (int bit = 0; bit < 5; ++bit) {
            // Bit 0 stands for '-', bit 4 for '#': flags of 0x05 append "-+".
            if ((flags & (1 << bit)) != 0) {
                format[n++] = "-0+ #"[bit];
            }
        }
        const uint8_t width = in.take();
        // A byte of 40 or more means no width. Two digits and the NUL fit the 4 bytes, so the
        // count answered is what was written.
        if (width < 40 && conversion != '%') {
            n += static_cast<std::size_t>(std::snprintf(format + n, 4, "%u", width));
        }
        const uint8_t precision = in.take();
        if (precision < 40 && conversion != '%' && conversion != 'c') {
            n += static_cast<std::size_t>(std::snprintf(format + n, 5, ".%u", precision));
        }
        const uint8_t lengthChoice = in.take() % 5;
        if (isNumber) {
            const char* const lengths[] = {"", "h", "hh", "l", "z"};
            for (const char* p = lengths[lengthChoice]; *p != '\0'; ++p) {
                format[n++] = *p;
            }
        }
        format[n++] = conversion;
        format[n] = '\0';
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // The first byte is the highest: 0, 0, 1, 2 give 258.
            value = value << 8 | in.take();
        }
        // From 0, where nothing may be written, to 96, the whole buffer.
        const std::size_t room = in.take() % 97;
        char mine[96];
        char libc[96];
        std::memset(mine, '#', sizeof mine);
        std::memset(libc, '#', sizeof libc);
        int a = 0;
        int b = 0;
        // "l" and "z" read a long-sized argument; the other lengths read an int, to which shorter
        // arguments are promoted.
        const bool wide = lengthChoice >= 3;
        if (conversion == 's') {
            const char* text = texts[value % 4];
            a = ours(mine, room, format, text);
            b = std::snprintf(libc, room, format, text);
        } else if (conversion == 'c' || conversion == '%') {
            // The character may be 0, which puts a NUL inside the output. "%%" ignores the
            // argument.
            a = ours(mine, room, format, static_cast<int>(value & 0xFF));
            b = std::snprintf(libc, room, format, static_cast<int>(value & 0xFF));
        } else if (wide && (conversion == 'd' || conversion == 'i')) {
            // The DOS build's long is 32 bits: the value stays within them.
            const long argument = static_cast<int32_t>(value);
            a = ours(mine, room, format, argument);
            b = std::snprintf(libc, room, format, argument);
        } else if (wide) {
            // Widened without a sign: 0xFFFFFFFF stays 4294967295.
            const unsigned long argument = value;
            a = ours(mine, room, format, argument);
            b = std::snprintf(libc, room, format, argument);
        } else {
            a = ours(mine, room, format, static_cast<int>(value));
            b = std::snprintf(libc, room, format, static_cast<int>(value));
        }
        compare(format, room, a, b, mine, libc);
    }
    return 0;
}
