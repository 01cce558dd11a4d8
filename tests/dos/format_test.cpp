// The DOS build's own printf against the C library's, on the build machine.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/format.h"

namespace {

// Gives the va_list function a variadic front, so that the macro can pass it the same arguments as
// snprintf. The length goes through a local because va_end has to run before the return.
int ours(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = formatText(out, size, format, args);
    va_end(args);
    return length;
}

// Formats with both and compares the answers and the texts, also cut short.
#define EXPECT_SAME(format, ...)                                                                 \
    do {                                                                                         \
        for (const std::size_t size : {std::size_t{64}, std::size_t{5}, std::size_t{1}}) {       \
            char mine[64];                                                                       \
            char libc[64];                                                                       \
            std::memset(mine, '#', sizeof mine);                                                 \
            std::memset(libc, '#', sizeof libc);                                                 \
            const int a = ours(mine, size, format, __VA_ARGS__);                                 \
            const int b = std::snprintf(libc, size, format, __VA_ARGS__);                        \
            EXPECT_EQ(a, b) << format << " into " << size;                                       \
            EXPECT_EQ(std::string(mine, sizeof mine), std::string(libc, sizeof libc)) << format; \
        }                                                                                        \
    } while (false)

// The macro runs each format into 64, 5 and 1 bytes and compares the whole 64-byte buffers, so a
// '#' that only one side overwrites beyond the text counts as a difference too.
TEST(DosFormat, MatchesTheCLibraryForNumbers) {
    // The smallest int has no positive counterpart in an int, so its digits cannot come from a
    // plain negation. 100000 needs more than 16 bits: %hd turns it into -31072 and %hhd into -96.
    for (const int value : {0, 7, -7, 42, -2147483647 - 1, 2147483647, 100000}) {
        EXPECT_SAME("%d", value);
        // 42 gives the seven characters "[   42]"; into 5 bytes go "[   " and the zero, and the
        // answer is still 7.
        EXPECT_SAME("[%5d]", value);
        EXPECT_SAME("[%-5d]", value);
        EXPECT_SAME("[%05d]", value);
        EXPECT_SAME("[%+d]", value);
        EXPECT_SAME("[% d]", value);
        EXPECT_SAME("[%.3d]", value);
        EXPECT_SAME("[%8.3i]", value);
        EXPECT_SAME("[%.0d]", value);
        EXPECT_SAME("[%*d]", 6, value);
        EXPECT_SAME("[%-*d]", 6, value);
        EXPECT_SAME("[%hd]", value);
        EXPECT_SAME("[%hhd]", value);
        EXPECT_SAME("[%ld]", static_cast<long>(value));
    }
    for (const unsigned value : {0u, 1u, 0x1Eu, 0xE048u, 0xFFFFFFFFu, 65535u, 8u}) {
        EXPECT_SAME("%u", value);
        EXPECT_SAME("%x", value);
        EXPECT_SAME("%X", value);
        EXPECT_SAME("%o", value);
        EXPECT_SAME("%.2X", value);
        EXPECT_SAME("[%#x]", value);
        EXPECT_SAME("[%#o]", value);
        EXPECT_SAME("[%#08X]", value);
        EXPECT_SAME("[%-#6x]", value);
        EXPECT_SAME("[%#.0x]", value);
#ifndef _WIN32  // mingw-w64's printf writes nothing for a 0 here, where C99 writes "0"
        EXPECT_SAME("[%#.0o]", value);
#endif
        // The eleven octal digits of 0xFFFFFFFF and the 0 that # adds make twelve, so the 0 flag
        // puts one more in front to reach 13.
        EXPECT_SAME("[%0#13o]", value);
        EXPECT_SAME("[%.0u]", value);
        EXPECT_SAME("[%hu]", value);
        EXPECT_SAME("[%hhx]", value);
        // The cast matches the argument to the conversion: a variadic call does not widen an
        // unsigned to a larger size_t.
        EXPECT_SAME("[%zu]", static_cast<std::size_t>(value));
        EXPECT_SAME("[%lu]", static_cast<unsigned long>(value));
    }
}

TEST(DosFormat, MatchesTheCLibraryForTextAndCharacters) {
    for (const char* text : {"", "a", "default", "Pelno Configuration Utility 1.05"}) {
        EXPECT_SAME("%s", text);
        EXPECT_SAME("[%10s]", text);
        EXPECT_SAME("[%-10s]", text);
        EXPECT_SAME("[%.3s]", text);
        // Width and precision come from the arguments in that order: "default" is cut to "de" and
        // set behind six blanks.
        EXPECT_SAME("[%*.*s]", 8, 2, text);
        EXPECT_SAME("\r\n%s: %s\r\n", text, "Access denied");
    }
    // '\xB3' is negative where char is signed and must still come out as the single byte 0xB3.
    EXPECT_SAME("%c%c", 'A', '\xB3');
    EXPECT_SAME("[%3c|%-3c]", 'x', 'y');
    EXPECT_SAME("100%% %s", "done");
    EXPECT_SAME("%sSyntax Error on Line %u:\r\n", "\r\n\r\nError reading Config File:\r\n", 7u);
}

TEST(DosFormat, AZeroSizeStoresNothingAndCountsAll) {
    // "abc-12" has six characters; with size 0 not even the terminating zero may be stored.
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(ours(out, 0, "%s-%d", "abc", 12), 6);
    EXPECT_EQ(out[0], '#');
}

}  // namespace
