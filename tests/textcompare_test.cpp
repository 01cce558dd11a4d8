/*
 * Checks case-insensitive comparison, its length-limited form and the hex parser with tables of
 * inputs and exact results. The comparisons are expected to return the difference of the first
 * unequal characters after folding to lower case, not merely a sign. The parser is checked for
 * both its return value and what it leaves in the output variable.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "config/textcompare.h"

namespace {

// Reduces a value to -1, 0 or 1: for -32 it computes 0 - 1.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(TextCompare, CompareNoCaseFoldsOnlyAsciiLetters) {
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"", "", 0},
        {"LogFile", "logfile", 0},
        {"KEY_SELECT", "key_select", 0},
        {"[PELNO]", "[pelno]", 0},
        {"a", "b", 'a' - 'b'},
        {"B", "a", 'b' - 'a'},
        {"abc", "ab", 'c'},  // the longer one is greater by its next character
        {"ab", "ABC", -'c'},
        {"@", "`", '@' - '`'},          // the neighbours of A and a do not fold
        {"[", "{", '[' - '{'},          // nor do those of Z and z
        {"\xC4", "\xE4", 0xC4 - 0xE4},  // nor do letters beyond ASCII, compared as unsigned bytes
        {"\xFF", "a", 0xFF - 'a'},
        {"LogFile ", "LogFile", ' '},
    };
    // "ab" against "ABC" meets the terminator at the third character, so the result is 0 - 'c', or
    // -99. The bytes 0xC4 and 0xE4 give 196 - 228 = -32; signed characters would give the same
    // difference, but 0xFF against 'a' would turn negative.
    for (const auto& c : cases) {
        EXPECT_EQ(compareNoCase(c.a, c.b), c.result) << '"' << c.a << "\" vs \"" << c.b << '"';
        // Swapping the arguments must reverse the sign, and equal texts must stay equal.
        EXPECT_EQ(sign(compareNoCase(c.b, c.a)), -sign(c.result)) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST(TextCompare, CompareNoCaseNStopsAfterNPairs) {
    const struct {
        const char* a;
        const char* b;
        std::size_t n;
        int result;
    } cases[] = {
        {"[pelno] ; x", "[Pelno]", 7, 0},
        {"[Pelnox]", "[Pelno]", 7, 'x' - ']'},
        {"[Pel]", "[Pelno]", 7, ']' - 'n'},
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, 'c' - 'd'},
        {"x", "y", 0, 0},
        {"ab", "AB", 10, 0},  // both end before n
        {"ab", "abc", 10, -'c'},
    };
    // With n = 7, "[pelno] ; x" equals "[Pelno]" because the comparison stops at the bracket. A
    // count of 0 makes any two texts equal.
    for (const auto& c : cases) {
        EXPECT_EQ(compareNoCaseN(c.a, c.b, c.n), c.result) << '"' << c.a << "\" vs \"" << c.b << "\" over " << c.n;
    }
}

TEST(TextCompare, ParseHexDigitsAcceptsUpToFourDigits) {
    const struct {
        const char* text;
        uint16_t value;
    } accepted[] = {
        {"", 0},          {"0", 0},         {"0000", 0},      {"9", 9},         {"1e", 0x1E},   {"1E", 0x1E},
        {"e048", 0xE048}, {"E048", 0xE048}, {"aBcD", 0xABCD}, {"FFFF", 0xFFFF}, {"0039", 0x39},
    };
    for (const auto& c : accepted) {
        // A starting value that no accepted case expects, so a parser that stores nothing is
        // noticed, even where the result is 0.
        uint16_t value = 0x5A5A;
        EXPECT_EQ(parseHexDigits(c.text, std::strlen(c.text), &value), 1) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }

    // Length alone refuses "00000", although its value would fit. Blanks, signs and prefixes are
    // refused too.
    const char* const refused[] = {"12345", "00000", "FFFF0", "1 ",  " 1",   "G",    "1g",
                                   "-1",    "+1",    "0x1",   "1E;", "\xC4", "12\t", "E0480"};
    for (const char* text : refused) {
        uint16_t value = 0x5A5A;
        EXPECT_EQ(parseHexDigits(text, std::strlen(text), &value), 0) << '"' << text << '"';
        EXPECT_EQ(value, 0x5A5A) << "a refused text leaves the value untouched: \"" << text << '"';
    }
}

}  // namespace
