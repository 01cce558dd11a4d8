#include "platform/terminal/termkeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/terminal/keytable.h"

namespace {

struct DecodeCase {
    // May hold more than one key; what follows the first key has to stay unconsumed.
    std::string bytes;
    TermKeyType type;
    char32_t character;  // for characters
    int function;        // for function keys
    std::size_t consumed;
};

// Names the case by its bytes, escaped, in test listings.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    // The loop variable is unsigned so that bytes from 0x80 up do not turn negative, which would
    // break the digit index: 0xC3 prints as \xc3. A space falls below 0x21 and prints as \x20,
    // which keeps it visible in a listing.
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
    // The character and the function number are compared just for the types that use them; the 0
    // in other rows is a filler.
    if (c.type == TermKeyType::Character) {
        EXPECT_EQ(key.character, c.character);
    }
    if (c.type == TermKeyType::Function) {
        EXPECT_EQ(key.function, c.function);
    }
    // Holds because the sequences in the table fit the key's buffer; the overlong test below shows
    // what happens when one does not.
    EXPECT_EQ(std::string(key.bytes, key.length), c.bytes.substr(0, c.consumed));
}

using T = TermKeyType;
// The consumed count shows where a broken sequence ends. In "\xc3x" the lead byte lacks its
// continuation, so it alone becomes U+FFFD and the x remains for the next call. In "\x1b[1\x01"
// the control byte cuts the sequence off after 3 bytes and is itself left over.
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

// A result of 0 asks for more bytes and consumes nothing, so the caller can try again with a
// longer buffer. The same prefix passed as final gives 1, and the bytes after the first are then
// decoded as keys of their own.
TEST(DecodeTermKeyPartial, WaitsForTheRestOfASequenceUntilFinal) {
    for (const std::string prefix : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xe2\x94", "\x1b[["}) {
        TermKey key{};
        const auto* data = reinterpret_cast<const uint8_t*>(prefix.data());
        EXPECT_EQ(decodeTermKey(data, prefix.size(), false, &key), 0U) << prefix.size();
        // When no more bytes come in time, the first byte stands alone.
        EXPECT_EQ(decodeTermKey(data, prefix.size(), true, &key), 1U);
    }
    TermKey key{};
    // An empty buffer gives 0 even when final, since there is no first byte to take.
    EXPECT_EQ(decodeTermKey(nullptr, 0, true, &key), 0U);
}

TEST(DecodeTermKeyPartial, OverlongParametersNeitherOverflowNorOverrun) {
    // 2 + 200 + 1 + 100 + 1 = 304 bytes, with numbers too large for any integer type. The sequence
    // has to be consumed to its end, or the leftover digits would be read as typed keys, while the
    // stored copy stops at TERM_KEY_MAX_BYTES.
    std::string sequence = "\x1b[" + std::string(200, '9') + ";" + std::string(100, '7') + "~";
    TermKey key{};
    const auto* data = reinterpret_cast<const uint8_t*>(sequence.data());
    ASSERT_EQ(decodeTermKey(data, sequence.size(), true, &key), sequence.size());
    EXPECT_EQ(key.type, TermKeyType::Unknown);
    EXPECT_EQ(key.length, TERM_KEY_MAX_BYTES);
}

TermKey decodeWhole(const std::string& bytes, std::size_t* consumed = nullptr, bool final = true) {
    TermKey key{};
    const std::size_t used = decodeTermKey(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), final, &key);
    if (consumed != nullptr) {
        *consumed = used;
    }
    return key;
}

// What the editor reads of a terminal key: the key a DOS keyboard read gives, decoded
// with the key itself.
TEST(DecodeTermKeyDos, GivesTheKeyADosKeyboardReadGives) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<DosKey> expected;
    };
    const Case cases[] = {
        {"a letter", "a", DosKey{'a', false}},
        {"a control character", "\x01", DosKey{1, false}},
        {"Escape", "\x1b", DosKey{27, false}},
        {"DEL is Backspace", "\x7f", DosKey{8, false}},
        {"BS stays Backspace", "\b", DosKey{8, false}},
        {"a line feed is Enter", "\n", DosKey{13, false}},
        {"a carriage return is Enter", "\r", DosKey{13, false}},
        {"keypad Enter", "\x1bOM", DosKey{13, false}},
        {"a letter of code page 437", "\xc3\xa9", DosKey{0x82, false}},
        {"a line-drawing character", "\xe2\x94\x80", DosKey{0xC4, false}},
        {"a character outside code page 437", "\xe4\xb8\x80", std::nullopt},
        {"F1", "\x1bOP", DosKey{SCAN_F1, true}},
        {"the Linux console's F5", "\x1b[[E", DosKey{SCAN_F1 + 4, true}},
        {"F12", "\x1b[24~", DosKey{SCAN_F12, true}},
        {"F13 has no DOS code", "\x1b[25~", std::nullopt},
        {"Up with Ctrl", "\x1b[1;5A", DosKey{SCAN_UP, true}},
        {"Page Down", "\x1b[6~", DosKey{SCAN_PGDN, true}},
        {"Delete", "\x1b[3~", DosKey{SCAN_DELETE, true}},
        {"Home of the Linux console", "\x1b[1~", DosKey{SCAN_HOME, true}},
        {"Shift-Tab", "\x1b[Z", DosKey{0x0F, true}},
        {"keypad 5 has no DOS code", "\x1b[E", std::nullopt},
        {"a paste mark", "\x1b[200~", std::nullopt},
        {"an unknown sequence", "\x1b[99~", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TermKey key = decodeWhole(c.bytes);
        ASSERT_EQ(key.hasDosKey, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(key.dos.code, c.expected->code);
            EXPECT_EQ(key.dos.extended, c.expected->extended);
        }
    }
}

// A terminfo entry of a terminal that sends sequences of its own; the strings the entry
// has not are those of no key.
const char* unusualEntry(const char* name) {
    const struct {
        const char* name;
        const char* text;
    } strings[] = {
        {"kcuu1", "\x1b[Zu"},  // longer than Shift-Tab's "CSI Z", which it begins with
        {"kcud1",
         "\x1b"
         "B"},                  // vt52's, no sequence of the common forms
        {"kf1", "\x1b[M"},      // FreeBSD's console
        {"khome", "\x1b[1~"},   // the common form already, for another key: Home stays Home
        {"kend", "\x1b[1;5F"},  // End with Ctrl in the common forms: the same key
        {"kdch1", "\x7f"},      // one byte: a character, not merged
        {"kpp", "x"},           // nor is a printable one
        {"knp", "\x1b[6~-and-far-too-long"},
        {"kbs", "\x1b[3~"},  // a sequence for Backspace: the entry's meaning wins over Delete's
    };
    for (const auto& s : strings) {
        if (std::string(s.name) == name) {
            return s.text;
        }
    }
    return nullptr;
}

class DecodeLearnedKeys : public ::testing::Test {
protected:
    void SetUp() override { learnTerminfoKeys(unusualEntry); }
    void TearDown() override { forgetTerminfoKeys(); }
};

TEST_F(DecodeLearnedKeys, TheEntrysStringsAreReadAsTheirKeys) {
    const struct {
        std::string bytes;
        TermKeyType type;
        std::size_t consumed;
        std::optional<DosKey> dos;
    } cases[] = {
        {"\x1b[Zu", T::Up, 4, DosKey{SCAN_UP, true}},
        {"\x1b[Z", T::BackTab, 3, DosKey{0x0F, true}},  // what the string begins with stays itself
        {"\x1b[Zx", T::BackTab, 3, DosKey{0x0F, true}},
        {"\x1b"
         "B",
         T::Down, 2, DosKey{SCAN_DOWN, true}},
        {"\x1b[M", T::Function, 3, DosKey{SCAN_F1, true}},
        {"\x1b[1~", T::Home, 4, DosKey{SCAN_HOME, true}},
        {"\x1b[1;5F", T::End, 6, DosKey{SCAN_END, true}},
        {"\x1b[3~", T::Backspace, 4, DosKey{8, false}},
        {"\x7f", T::Character, 1, DosKey{8, false}},
        {"x", T::Character, 1, DosKey{'x', false}},
        {"\x1b[6~", T::PageDown, 4, DosKey{SCAN_PGDN, true}},  // the overlong string was not taken
        {"\x1b[A", T::Up, 3, DosKey{SCAN_UP, true}},           // the common forms stay for the keys the entry has
        {"\x1b"
         "A",
         T::Character, 1, DosKey{27, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        std::size_t consumed = 0;
        const TermKey key = decodeWhole(c.bytes, &consumed);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(key.type, c.type);
        EXPECT_EQ(std::string(key.bytes, key.length), c.bytes.substr(0, c.consumed));
        ASSERT_EQ(key.hasDosKey, c.dos.has_value());
        EXPECT_EQ(key.dos.code, c.dos->code);
        EXPECT_EQ(key.dos.extended, c.dos->extended);
    }
}

// A sequence that may still become an entry's string waits for the rest; when nothing
// more comes in time it is read in the common forms.
TEST_F(DecodeLearnedKeys, ABeginningOfAStringWaitsForTheRest) {
    std::size_t consumed = 99;
    decodeWhole("\x1b[Z", &consumed, false);
    EXPECT_EQ(consumed, 0U);
    decodeWhole("\x1b[", &consumed, false);
    EXPECT_EQ(consumed, 0U);
    EXPECT_EQ(decodeWhole("\x1b[Z", &consumed, true).type, T::BackTab);
    EXPECT_EQ(consumed, 3U);
    // The common forms' own partial sequence waits too, although an entry's string fits it.
    decodeWhole("\x1b[1;5", &consumed, false);
    EXPECT_EQ(consumed, 0U);
}

TEST_F(DecodeLearnedKeys, ForgettingOrLearningAgainStartsAfresh) {
    learnTerminfoKeys([](const char*) -> const char* { return nullptr; });
    std::size_t consumed = 0;
    EXPECT_EQ(decodeWhole("\x1b[Zu", &consumed).type, T::BackTab);
    EXPECT_EQ(consumed, 3U);
    learnTerminfoKeys(unusualEntry);
    EXPECT_EQ(decodeWhole("\x1b[Zu", &consumed).type, T::Up);
    forgetTerminfoKeys();
    EXPECT_EQ(decodeWhole("\x1b"
                          "B",
                          &consumed)
                  .type,
              T::Character);
}

}  // namespace
