/*
 * Checks how terminal keys become keyboard codes, how a code becomes the bytes of a key release,
 * and how one key is captured from a stream of terminal keys. The mapping and capture tests write
 * codes as one 16-bit number, with 0xE0 in the high byte for extended keys. Capture builds on the
 * same codes: it skips keys that have none and stops at the first that does.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/setonemap.h"
#include "platform/termcapture.h"
#include "support/term_key_script.h"

namespace {

// Cannot be mistaken for a real result, which is either a plain code such as 0x001E or an extended
// one such as 0xE048.
constexpr uint16_t NO_CODE = 0xFFFF;

uint16_t valueOf(SetOneKey key) {
    // A zero code marks a terminal key that has no counterpart on the keyboard.
    if (key.code == 0) {
        return NO_CODE;
    }
    return static_cast<uint16_t>(key.extended ? 0xE000 | key.code : key.code);
}

struct MapCase {
    const char* what;
    TermKey key;
    uint16_t value;
};

TEST(SetOneMap, OrdinaryTerminalKeysGetTheUsKeyboardsCodes) {
    TermKey altX = characterKey(U'x');
    altX.modifiers = TERM_MOD_ALT;
    // A code names a physical key, so "a", "A" and Ctrl-A share 0x1E, and Alt leaves x at 0x2D.
    // The control characters 8, 9, 0x0D and 0x1B count as Backspace, Tab, Enter and Escape, not as
    // Ctrl with a letter, whereas 0x0A stays Ctrl-J. The second argument of characterKey marks the
    // keypad: 7 is 0x47 there but 0x08 in the number row, and the keypad's "/" and Enter are
    // extended.
    const MapCase cases[] = {
        {"a", characterKey(U'a'), 0x001E},
        {"A", characterKey(U'A'), 0x001E},
        {"Ctrl-A", characterKey(0x01), 0x001E},
        {"Ctrl-Z", characterKey(0x1A), 0x002C},
        {"Ctrl-J", characterKey(0x0A), 0x0024},
        {"q", characterKey(U'q'), 0x0010},
        {"m", characterKey(U'm'), 0x0032},
        {"Alt-x", altX, 0x002D},
        {"1", characterKey(U'1'), 0x0002},
        {"!", characterKey(U'!'), 0x0002},
        {"0", characterKey(U'0'), 0x000B},
        {")", characterKey(U')'), 0x000B},
        {"_", characterKey(U'_'), 0x000C},
        {"+", characterKey(U'+'), 0x000D},
        {"{", characterKey(U'{'), 0x001A},
        {"]", characterKey(U']'), 0x001B},
        {":", characterKey(U':'), 0x0027},
        {"\"", characterKey(U'"'), 0x0028},
        {"~", characterKey(U'~'), 0x0029},
        {"|", characterKey(U'|'), 0x002B},
        {"<", characterKey(U'<'), 0x0033},
        {".", characterKey(U'.'), 0x0034},
        {"?", characterKey(U'?'), 0x0035},
        {"Space", characterKey(U' '), 0x0039},
        {"Ctrl-Space", characterKey(0x00), 0x0039},
        {"Enter", characterKey(0x0D), 0x001C},
        {"Tab", characterKey(0x09), 0x000F},
        {"Shift-Tab", termKey(TermKeyType::BackTab, "\x1b[Z"), 0x000F},
        {"Backspace as 127", characterKey(0x7F), 0x000E},
        {"Backspace as 8", characterKey(0x08), 0x000E},
        {"Escape", characterKey(0x1B), 0x0001},
        {"F1", functionKey(1), 0x003B},
        {"F10", functionKey(10), 0x0044},
        {"F11", functionKey(11), 0x0057},
        {"F12", functionKey(12), 0x0058},
        {"Up", termKey(TermKeyType::Up, "\x1b[A"), 0xE048},
        {"Down", termKey(TermKeyType::Down, "\x1b[B"), 0xE050},
        {"Left", termKey(TermKeyType::Left, "\x1bOD"), 0xE04B},
        {"Right", termKey(TermKeyType::Right, "\x1b[C"), 0xE04D},
        {"Insert", termKey(TermKeyType::Insert, "\x1b[2~"), 0xE052},
        {"Delete", termKey(TermKeyType::Delete, "\x1b[3~"), 0xE053},
        {"Home", termKey(TermKeyType::Home, "\x1b[H"), 0xE047},
        {"End", termKey(TermKeyType::End, "\x1b[F"), 0xE04F},
        {"PgUp", termKey(TermKeyType::PageUp, "\x1b[5~"), 0xE049},
        {"PgDn", termKey(TermKeyType::PageDown, "\x1b[6~"), 0xE051},
        {"keypad 5 without Num Lock", termKey(TermKeyType::Begin, "\x1b[E"), 0x004C},
        {"keypad 7", characterKey(U'7', true), 0x0047},
        {"7 not from the keypad", characterKey(U'7'), 0x0008},
        {"keypad 0", characterKey(U'0', true), 0x0052},
        {"keypad .", characterKey(U'.', true), 0x0053},
        {"keypad +", characterKey(U'+', true), 0x004E},
        {"keypad *", characterKey(U'*', true), 0x0037},
        {"keypad /", characterKey(U'/', true), 0xE035},
        {"keypad Enter", characterKey(0x0D, true), 0xE01C},
        {"F13", functionKey(13), NO_CODE},
        {"a non-ASCII character", characterKey(U'\u00e9'), NO_CODE},
        {"an unknown sequence", escapeKey("\x1b[99;5x"), NO_CODE},
    };
    for (const MapCase& c : cases) {
        // The label is printed on failure, since the code alone would not tell which row went
        // wrong.
        EXPECT_EQ(valueOf(setOneKeyForTermKey(c.key)), c.value) << c.what;
    }
}

TEST(SetOneMap, BreakBytesSetBitSevenOfTheLastByte) {
    uint8_t bytes[SET_ONE_MAX_BYTES];
    // Only the code byte changes: 0x48 with bit 7 becomes 0xC8, while the 0xE0 before it stays.
    // The length is asserted because the bytes are read next.
    ASSERT_EQ(setOneBreakBytes({0x48, true}, bytes), 2u);
    EXPECT_EQ(bytes[0], 0xE0);
    EXPECT_EQ(bytes[1], 0xC8);
    ASSERT_EQ(setOneBreakBytes({0x1E, false}, bytes), 1u);
    EXPECT_EQ(bytes[0], 0x9E);
    // A key without a code yields no bytes at all, so nothing can be sent for it.
    EXPECT_EQ(setOneMakeBytes(NO_SET_ONE_KEY, bytes), 0u);
}

TEST(TermCapture, PassesOverKeysWithoutACode) {
    TermKeyScript script{characterKey(U'\u00e9'), functionKey(20), escapeKey("\x1b[200~"),
                         termKey(TermKeyType::Up, "\x1b[A"), characterKey(U'z')};
    // The first three keys have no code and are used up; Up ends the search, and "z" is not read.
    EXPECT_EQ(captureFromTerminalKeys(script.reader(), false), 0xE048);
    EXPECT_EQ(script.remaining(), 1u);  // the next key stays for the editor
}

TEST(TermCapture, EscapeIsCapturedLikeAnyKey) {
    TermKeyScript script{characterKey(0x1B)};
    // Escape does not cancel the capture here; its own code 1 comes back as the result.
    EXPECT_EQ(captureFromTerminalKeys(script.reader(), true), 0x0001);
}

}  // namespace
