#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/captureloop.h"
#include "platform/terminal/setonemap.h"
#include "platform/terminal/termcapture.h"
#include "platform/terminal/termkeys.h"
#include "support/term_key_script.h"

namespace {

// Lies outside the values the table expects of keys that have a code, the highest of which is
// 0xE053.
constexpr uint16_t NO_CODE = 0xFFFF;

// Code 0 means that the key has no code, and it is tested before the prefix is added. An extended
// key keeps its prefix in the high byte: Up has code 0x48, so it gives 0xE000 | 0x48 = 0xE048.
uint16_t valueOf(SetOneKey key) {
    if (key.code == 0) {
        return NO_CODE;
    }
    return static_cast<uint16_t>(key.extended ? 0xE000 | key.code : key.code);
}

struct MapCase {
    const char* what;
    // A std::string because Ctrl-Space sends a single NUL, which a C string would read as no bytes
    // at all.
    std::string bytes;  // as the terminal sends the key
    uint16_t value;
};

// Shift and Ctrl do not change the value: "a", "A" and 0x01 all expect 0x001E. Keypad keys can
// differ from their twins by the prefix alone, as Enter 0x001C and keypad Enter 0xE01C do.
const MapCase mapCases[] = {
    {"a", "a", 0x001E},
    {"A", "A", 0x001E},
    {"Ctrl-A", "\x01", 0x001E},
    {"Ctrl-Z", "\x1a", 0x002C},
    {"Ctrl-J", "\x0a", 0x0024},
    {"q", "q", 0x0010},
    {"m", "m", 0x0032},
    {"1", "1", 0x0002},
    {"!", "!", 0x0002},
    {"0", "0", 0x000B},
    {")", ")", 0x000B},
    {"_", "_", 0x000C},
    {"+", "+", 0x000D},
    {"{", "{", 0x001A},
    {"]", "]", 0x001B},
    {":", ":", 0x0027},
    {"\"", "\"", 0x0028},
    {"~", "~", 0x0029},
    {"|", "|", 0x002B},
    {"<", "<", 0x0033},
    {".", ".", 0x0034},
    {"?", "?", 0x0035},
    {"Space", " ", 0x0039},
    {"Ctrl-Space", std::string(1, '\0'), 0x0039},
    {"Enter", "\r", 0x001C},
    {"Tab", "\t", 0x000F},
    {"Shift-Tab", "\x1b[Z", 0x000F},
    {"Backspace as 127", "\x7f", 0x000E},
    {"Backspace as 8", "\x08", 0x000E},
    {"Escape", "\x1b", 0x0001},
    {"F1", "\x1bOP", 0x003B},
    {"F1 on the Linux console", "\x1b[[A", 0x003B},
    {"F4", "\x1bOS", 0x003E},
    {"F5", "\x1b[15~", 0x003F},
    {"F10", "\x1b[21~", 0x0044},
    {"F11", "\x1b[23~", 0x0057},
    {"F12", "\x1b[24~", 0x0058},
    {"Shift-F12", "\x1b[24;2~", 0x0058},
    {"Up", "\x1b[A", 0xE048},
    {"Up in cursor-key mode", "\x1bOA", 0xE048},
    {"Ctrl-Up", "\x1b[1;5A", 0xE048},
    {"Down", "\x1b[B", 0xE050},
    {"Left", "\x1b[D", 0xE04B},
    {"Right", "\x1b[C", 0xE04D},
    {"Insert", "\x1b[2~", 0xE052},
    {"Delete", "\x1b[3~", 0xE053},
    {"Home", "\x1b[H", 0xE047},
    {"Home as 1~", "\x1b[1~", 0xE047},
    {"End", "\x1b[F", 0xE04F},
    {"End as 4~", "\x1b[4~", 0xE04F},
    {"PgUp", "\x1b[5~", 0xE049},
    {"PgDn", "\x1b[6~", 0xE051},
    {"keypad 5 without Num Lock", "\x1b[E", 0x004C},
    {"keypad 7", "\x1bOw", 0x0047},
    {"keypad 0", "\x1bOp", 0x0052},
    {"keypad .", "\x1bOn", 0x0053},
    {"keypad ,", "\x1bOl", 0x0053},
    {"keypad +", "\x1bOk", 0x004E},
    {"keypad -", "\x1bOm", 0x004A},
    {"keypad *", "\x1bOj", 0x0037},
    {"keypad /", "\x1bOo", 0xE035},
    {"keypad Enter", "\x1bOM", 0xE01C},
    {"F13", "\x1b[25~", NO_CODE},
    {"a non-ASCII character", "\xc3\xa9", NO_CODE},
    {"an unknown sequence", "\x1b[99;5x", NO_CODE},
    {"a kitty key event", "\x1b[97;1:3u", NO_CODE},
};

TEST(SetOneMap, OrdinaryTerminalKeysGetTheUsKeyboardsCodes) {
    for (const MapCase& c : mapCases) {
        TermKey key;
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        // The input is passed as final, so a lone Escape is decoded at once instead of waiting for
        // more bytes. The whole sequence must be consumed, or the code below would belong to a
        // part of it.
        ASSERT_EQ(decodeTermKey(data, c.bytes.size(), true, &key), c.bytes.size()) << c.what;
        EXPECT_EQ(valueOf(setOneKeyForTermKey(key)), c.value) << c.what;
    }
}

TEST(SetOneMap, BreakBytesSetBitSevenOfTheLastByte) {
    uint8_t bytes[SET_ONE_MAX_BYTES];
    // The prefix byte goes out unchanged and the code gets bit 7: 0x48 | 0x80 = 0xC8.
    ASSERT_EQ(setOneBreakBytes({0x48, true}, bytes), 2u);
    EXPECT_EQ(bytes[0], 0xE0);
    EXPECT_EQ(bytes[1], 0xC8);
    ASSERT_EQ(setOneBreakBytes({0x1E, false}, bytes), 1u);
    EXPECT_EQ(bytes[0], 0x9E);
    EXPECT_EQ(setOneMakeBytes(NO_SET_ONE_KEY, bytes), 0u);
}

TEST(TermCapture, PassesOverKeysWithoutACode) {
    TermKeyScript script{characterKey(U'\u00e9'), escapeKey("\x1b[34~"), escapeKey("\x1b[200~"),  // F20, a paste
                         escapeKey("\x1b[A"), characterKey(U'z')};
    EXPECT_EQ(captureFromTerminalKeys(script.reader(), false), 0xE048);
    EXPECT_EQ(script.remaining(), 1u);  // the next key stays for the editor
}

// A held key's repeats come on the heels of the capture, at the keyboard's delay and
// then its rate: those go; another key, a pause, or the end of the watch ends it.
TEST(TermCapture, TheRepeatsOfTheKeyCapturedAreDroppedUntilAPauseOrAnotherKey) {
    using std::chrono::milliseconds;
    const TermKey right = escapeKey("\x1b[C");
    const TermKey left = escapeKey("\x1b[D");
    const struct {
        const char* what;
        std::vector<std::pair<int, const TermKey*>> keys;  // when (ms after the capture), which
        std::vector<bool> dropped;
    } cases[] = {
        {"held: the delay, then the rate", {{500, &right}, {530, &right}, {560, &right}}, {true, true, true}},
        {"another key ends the watch", {{40, &left}, {80, &right}}, {false, false}},
        {"a pause before the first repeat", {{800, &right}, {820, &right}}, {false, false}},
        {"a pause between repeats", {{500, &right}, {800, &right}}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldKey held;
        const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        watchHeldKey(held, right, start);
        std::vector<bool> dropped;
        for (const auto& [at, key] : c.keys) {
            dropped.push_back(isHeldKeyRepeat(held, *key, start + milliseconds(at)));
        }
        EXPECT_EQ(dropped, c.dropped);
    }
    // Held for long: a repeat every 150 ms goes for the length of the watch, not beyond.
    HeldKey held;
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    watchHeldKey(held, right, start);
    for (int at = 500; at <= CAPTURE_RELEASE_WAIT_MS; at += 150) {
        ASSERT_TRUE(isHeldKeyRepeat(held, right, start + milliseconds(at))) << at;
    }
    EXPECT_FALSE(isHeldKeyRepeat(held, right, start + milliseconds(CAPTURE_RELEASE_WAIT_MS + 100)));
    // Without a capture nothing is watched.
    HeldKey none;
    EXPECT_FALSE(isHeldKeyRepeat(none, right, std::chrono::steady_clock::now()));
}

TEST(TermCapture, EscapeIsCapturedLikeAnyKey) {
    TermKeyScript script{characterKey(0x1B)};
    EXPECT_EQ(captureFromTerminalKeys(script.reader(), true), 0x0001);
}

}  // namespace
