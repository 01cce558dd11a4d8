#include "platform/terminal/termdoskeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// These helpers leave the key's raw bytes empty with length 0, so the conversion has to work from
// the type, the character and the function number.
TermKey character(char32_t code) { return TermKey{TermKeyType::Character, code, 0, false, 0, {}}; }
TermKey function(uint8_t number) { return TermKey{TermKeyType::Function, 0, number, false, 0, {}}; }
TermKey of(TermKeyType type) { return TermKey{type, 0, 0, false, 0, {}}; }

// The output is used only when dosKeyFor returns true.
std::optional<DosKey> dos(const TermKey& key) {
    DosKey out{};
    return dosKeyFor(key, &out) ? std::optional<DosKey>(out) : std::nullopt;
}

TEST(TermDosKeys, TerminalKeysBecomeTheKeysDosGives) {
    struct Case {
        const char* what;
        TermKey key;
        std::optional<DosKey> expected;
    };
    // Characters go through code page 437, so U+00E9 becomes 0x82 and U+4E00, which is not in it,
    // gives nothing. Function numbers are tried on both sides of the valid range, with 0 and 13.
    const Case cases[] = {
        {"a letter", character('a'), DosKey{'a', false}},
        {"a control character", character(1), DosKey{1, false}},
        {"Escape", character(27), DosKey{27, false}},
        {"DEL is Backspace", character(127), DosKey{8, false}},
        {"BS stays Backspace", character(8), DosKey{8, false}},
        {"a line feed is Enter", character('\n'), DosKey{13, false}},
        {"a carriage return is Enter", character('\r'), DosKey{13, false}},
        {"a letter of code page 437", character(U'\u00e9'), DosKey{0x82, false}},
        {"a line-drawing character", character(U'\u2500'), DosKey{0xC4, false}},
        {"a character outside code page 437", character(U'\u4e00'), std::nullopt},
        {"F1", function(1), DosKey{SCAN_F1, true}},
        {"F13 has no DOS code", function(13), std::nullopt},
        {"no function number", function(0), std::nullopt},
        {"Up", of(TermKeyType::Up), DosKey{SCAN_UP, true}},
        {"Page Down", of(TermKeyType::PageDown), DosKey{SCAN_PGDN, true}},
        {"Delete", of(TermKeyType::Delete), DosKey{SCAN_DELETE, true}},
        {"Shift-Tab", of(TermKeyType::BackTab), DosKey{0x0F, true}},
        {"keypad 5 has no DOS code", of(TermKeyType::Begin), std::nullopt},
        {"an unknown sequence", of(TermKeyType::Unknown), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DosKey> got = dos(c.key);
        // Has to be an ASSERT: it ends the test when just one side has a value, so the expected
        // key can be dereferenced below whenever there is an answer.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->code, c.expected->code);
            EXPECT_EQ(got->extended, c.expected->extended);
        }
    }
}

}  // namespace
