#include "platform/terminal/termkeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DecodeCase {
    std::string bytes;
    TermKeyType type;
    char32_t character;  // for characters
    int function;        // for function keys
    std::size_t consumed;
};

// Names the case by its bytes, escaped, in test listings.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    for (unsigned char byte : c.bytes) {
        if (byte >= 0x21 && byte < 0x7F) {
            *out << byte;
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            *out << "\\x" << digits[byte >> 4] << digits[byte & 15];
        }
    }
}

class DecodeTermKey : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTermKey, DecodesTheFirstKey) {
    const DecodeCase& c = GetParam();
    TermKey key{};
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    ASSERT_EQ(decodeTermKey(data, c.bytes.size(), true, &key), c.consumed);
    EXPECT_EQ(key.type, c.type);
    if (c.type == TermKeyType::Character) {
        EXPECT_EQ(key.character, c.character);
    }
    if (c.type == TermKeyType::Function) {
        EXPECT_EQ(key.function, c.function);
    }
    EXPECT_EQ(std::string(key.bytes, key.length), c.bytes.substr(0, c.consumed));
}

using T = TermKeyType;
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeTermKey,
    ::testing::Values(DecodeCase{"a", T::Character, 'a', 0, 1}, DecodeCase{"\r", T::Character, 13, 0, 1},
                      DecodeCase{"\x7f", T::Character, 127, 0, 1}, DecodeCase{"\x03", T::Character, 3, 0, 1},
                      DecodeCase{"\x1b", T::Character, 27, 0, 1},
                      // Escape then a key of its own (Alt-x is two keys here).
                      DecodeCase{"\x1bx", T::Character, 27, 0, 1}, DecodeCase{"\x1b[A", T::Up, 0, 0, 3},
                      DecodeCase{"\x1bOB", T::Down, 0, 0, 3}, DecodeCase{"\x1b[1;5C", T::Right, 0, 0, 6},
                      DecodeCase{"\x1b[D", T::Left, 0, 0, 3}, DecodeCase{"\x1b[H", T::Home, 0, 0, 3},
                      DecodeCase{"\x1bOF", T::End, 0, 0, 3}, DecodeCase{"\x1b[1~", T::Home, 0, 0, 4},
                      DecodeCase{"\x1b[4~", T::End, 0, 0, 4}, DecodeCase{"\x1b[2~", T::Insert, 0, 0, 4},
                      DecodeCase{"\x1b[3;2~", T::Delete, 0, 0, 6}, DecodeCase{"\x1b[5~", T::PageUp, 0, 0, 4},
                      DecodeCase{"\x1b[6~", T::PageDown, 0, 0, 4}, DecodeCase{"\x1bOP", T::Function, 0, 1, 3},
                      DecodeCase{"\x1b[1;2S", T::Function, 0, 4, 6}, DecodeCase{"\x1b[15~", T::Function, 0, 5, 5},
                      DecodeCase{"\x1b[24~", T::Function, 0, 12, 5},
                      DecodeCase{"\x1b[[A", T::Function, 0, 1, 4},  // the Linux console's F1
                      DecodeCase{"\x1b[Z", T::BackTab, 0, 0, 3},
                      // The marks around a bracketed paste.
                      DecodeCase{"\x1b[200~ab", T::PasteStart, 0, 0, 6}, DecodeCase{"\x1b[201~", T::PasteEnd, 0, 0, 6},
                      DecodeCase{"\x1bOM", T::Character, 13, 0, 3},  // keypad Enter
                      DecodeCase{"\x1bOq", T::Character, '1', 0, 3}, DecodeCase{"\xc3\xa9", T::Character, 0xE9, 0, 2},
                      DecodeCase{"\xe2\x94\x82x", T::Character, 0x2502, 0, 3},
                      DecodeCase{"\xff", T::Character, 0xFFFD, 0, 1}, DecodeCase{"\xc3x", T::Character, 0xFFFD, 0, 1},
                      // Complete sequences the table does not know keep their bytes for others to read.
                      DecodeCase{"\x1b[97;5u", T::Unknown, 0, 0, 7},
                      DecodeCase{"\x1b[?1u\x1b[?62c", T::Unknown, 0, 0, 5}, DecodeCase{"\x1b[99~", T::Unknown, 0, 0, 5},
                      DecodeCase{"\x1b[1\x01", T::Unknown, 0, 0, 3}));

TEST(DecodeTermKeyPartial, WaitsForTheRestOfASequenceUntilFinal) {
    for (const std::string prefix : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xe2\x94", "\x1b[["}) {
        TermKey key{};
        const auto* data = reinterpret_cast<const uint8_t*>(prefix.data());
        EXPECT_EQ(decodeTermKey(data, prefix.size(), false, &key), 0U) << prefix.size();
        // When no more bytes come in time, the first byte stands alone.
        EXPECT_EQ(decodeTermKey(data, prefix.size(), true, &key), 1U);
    }
    TermKey key{};
    EXPECT_EQ(decodeTermKey(nullptr, 0, true, &key), 0U);
}

TEST(DecodeTermKeyPartial, OverlongParametersNeitherOverflowNorOverrun) {
    std::string sequence = "\x1b[" + std::string(200, '9') + ";" + std::string(100, '7') + "~";
    TermKey key{};
    const auto* data = reinterpret_cast<const uint8_t*>(sequence.data());
    ASSERT_EQ(decodeTermKey(data, sequence.size(), true, &key), sequence.size());
    EXPECT_EQ(key.type, TermKeyType::Unknown);
    EXPECT_EQ(key.length, TERM_KEY_MAX_BYTES);
}

}  // namespace
