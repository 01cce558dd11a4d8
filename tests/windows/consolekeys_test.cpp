// What the Windows console's key events become: the DOS keys readKey gives, and the
// set-1 bytes that the capture loop turns into the same values as on DOS.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/common/captureloop.h"
#include "platform/common/scanring.h"
#include "platform/windows/consolekeys.h"

namespace {

// Tells a grey key from its keypad twin: scan code 0x48 is captured as 0xE048 with this flag and
// as 0x0048 without it.
constexpr uint32_t ENHANCED = CONSOLE_ENHANCED_KEY;

// Fills ConsoleKeyEvent by position, so a change in the order of its fields must be followed here.
// A character of 0 stands for a key that types no text.
ConsoleKeyEvent press(uint16_t virtualKey, uint16_t scanCode, char16_t character = 0, uint32_t state = 0) {
    return ConsoleKeyEvent{true, 1, virtualKey, scanCode, character, state};
}

// Changes only its own copy, so a press kept in a constant can be used again. Scan code and
// character stay, which the Alt and 132 case relies on.
ConsoleKeyEvent release(ConsoleKeyEvent event) {
    event.down = false;
    return event;
}

// An extended result carries a scan code, a plain one a character byte: Tab gives 9, Shift-Tab
// gives 0x0F as extended. U+00E4 becomes 0x84, which is the 132 typed on the keypad.
TEST(ConsoleKeys, PressesBecomeTheKeysOfADosKeyboardRead) {
    struct Case {
        const char* what;
        ConsoleKeyEvent event;
        DosKey key;
    };
    const Case cases[] = {
        {"a letter", press(0x41, 0x1E, u'a'), {'a', false}},
        {"Enter", press(0x0D, 0x1C, u'\r'), {13, false}},
        {"Escape", press(0x1B, 0x01, 0x1B), {27, false}},
        {"Backspace", press(0x08, 0x0E, 8), {8, false}},
        {"Ctrl-C is a key", press(0x43, 0x2E, 3, 0x0008), {3, false}},
        {"Ctrl-Break as the handler puts it back", press(VKEY_CANCEL, 0, 3), {3, false}},
        {"the grey Up", press(VKEY_UP, 0x48, 0, ENHANCED), {SCAN_UP, true}},
        {"the keypad's Up, NumLock off", press(VKEY_UP, 0x48), {SCAN_UP, true}},
        {"Delete", press(VKEY_DELETE, 0x53, 0, ENHANCED), {SCAN_DELETE, true}},
        {"Page Down", press(VKEY_NEXT, 0x51, 0, ENHANCED), {SCAN_PGDN, true}},
        {"F1", press(VKEY_F1, 0x3B), {0x3B, true}},
        {"F12", press(VKEY_F12, 0x58), {SCAN_F12, true}},
        {"Shift-Tab", press(VKEY_TAB, 0x0F, u'\t', CONSOLE_SHIFT_PRESSED), {0x0F, true}},
        {"Tab", press(VKEY_TAB, 0x0F, u'\t'), {9, false}},
        {"a letter outside ASCII, as its code page 437 byte", press(0xDE, 0x28, u'\u00E4'), {0x84, false}},
        {"Alt and 132 on the keypad, given with Alt's release",
         release(press(VKEY_MENU, 0x38, u'\u00E4')),
         {0x84, false}},
    };
    for (const Case& c : cases) {
        DosKey key{};
        // Leaves the test at the first refused event, as the key would then hold nothing worth
        // comparing.
        ASSERT_TRUE(dosKeyForConsoleKey(c.event, &key)) << c.what;
        EXPECT_EQ(key.code, c.key.code) << c.what;
        EXPECT_EQ(key.extended, c.key.extended) << c.what;
    }
}

TEST(ConsoleKeys, ReleasesAndKeysWithoutACodeGiveNothing) {
    DosKey key{};
    EXPECT_FALSE(dosKeyForConsoleKey(release(press(0x41, 0x1E, u'a')), &key));
    EXPECT_FALSE(dosKeyForConsoleKey(press(0x10, 0x2A), &key)) << "Shift alone";
    // The scan code is that of the letter A, yet the answer is still no key: a character without a
    // byte is not replaced by its scan code.
    EXPECT_FALSE(dosKeyForConsoleKey(press(0x41, 0x1E, u'\u20AC'), &key)) << "the euro sign has no byte";
}

// The bytes of the events in order, fed to the capture loop.
uint16_t capture(const std::vector<ConsoleKeyEvent>& events, bool win32) {
    std::vector<uint8_t> bytes;
    for (const ConsoleKeyEvent& event : events) {
        // Room for the longest set-1 sequence, the six bytes E1 1D 45 E1 9D C5 of Pause.
        uint8_t out[6];
        const int count = setOneBytesForConsoleKey(event, out);
        bytes.insert(bytes.end(), out, out + count);
    }
    ScanRing ring{};
    // No case expects 0xFFFF, so a capture that stores nothing shows up as a mismatch.
    uint16_t value = 0xFFFF;
    // The callback captures nothing and gets its state through the context pointer. The bytes are
    // held by reference and must outlive the loop.
    struct Feed {
        const std::vector<uint8_t>& bytes;
        std::size_t next;
    } feed = {bytes, 0};
    const bool captured = runCaptureLoop(
        ring, win32,
        [](void* context, ScanRing& r) {
            Feed& f = *static_cast<Feed*>(context);
            // Hands over one byte a call, and false once all are spent.
            if (f.next >= f.bytes.size()) {
                return false;
            }
            pushScanByte(r, f.bytes[f.next++]);
            return true;
        },
        &feed, &value);
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(captured);
    return value;
}

// The two modes differ only for Print Screen: its single event has to yield E0 2A before E0 37, of
// which the plain capture takes the first pair and win32Mode the second.
TEST(ConsoleKeys, TheCaptureGetsTheKeyboardsOwnCodes) {
    // Its release is the byte 0x9C, 0x1C with the high bit set; the capture has to pass over it
    // and take the A that follows.
    const ConsoleKeyEvent enter = press(0x0D, 0x1C, u'\r');
    struct Case {
        const char* what;
        std::vector<ConsoleKeyEvent> events;
        uint16_t plain;
        uint16_t win32;
    };
    const Case cases[] = {
        {"A, after the release of the Enter that started the capture",
         {release(enter), press(0x41, 0x1E, u'a')},
         0x001E,
         0x001E},
        {"the grey Up is extended", {press(VKEY_UP, 0x48, 0, ENHANCED)}, 0xE048, 0xE048},
        {"the keypad's 8 is not", {press(VKEY_UP, 0x48)}, 0x0048, 0x0048},
        {"right Ctrl", {press(0x11, 0x1D, 0, ENHANCED)}, 0xE01D, 0xE01D},
        {"Insert", {press(VKEY_INSERT, 0x52, 0, ENHANCED)}, 0xE052, 0xE052},
        {"Escape", {press(0x1B, 0x01, 0x1B)}, 0x0001, 0x0001},
        {"F12", {press(VKEY_F12, 0x58)}, 0x0058, 0x0058},
        {"Pause, which the console reports as 45", {press(VKEY_PAUSE, 0x45)}, 0x001D, 0x001D},
        {"NumLock, which the console flags as extended", {press(VKEY_NUMLOCK, 0x45, 0, ENHANCED)}, 0x0045, 0x0045},
        {"Print Screen, which the console reports as E037 alone",
         {press(VKEY_SNAPSHOT, 0x37, 0, ENHANCED)},
         0xE02A,
         0xE037},
        {"Alt and Print Screen is SysRq", {press(VKEY_SNAPSHOT, 0x54, 0, 0x0002)}, 0x0054, 0x0054},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture(c.events, false), c.plain) << c.what;
        EXPECT_EQ(capture(c.events, true), c.win32) << c.what << " in win32Mode";
    }
}

// A break code is the press code plus 0x80, so 0x1E becomes 0x9E, and an E0 prefix stays as it is.
// Print Screen undoes its two pairs in reverse order.
TEST(ConsoleKeys, ReleasesAreBreakCodesAndEventsWithoutAScanCodeGiveNoBytes) {
    struct Case {
        const char* what;
        ConsoleKeyEvent event;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"A up", release(press(0x41, 0x1E, u'a')), {0x9E}},
        {"grey Up up", release(press(VKEY_UP, 0x48, 0, ENHANCED)), {0xE0, 0xC8}},
        {"Pause up: the keyboard sent its break with the press", release(press(VKEY_PAUSE, 0x45)), {}},
        {"Print Screen up", release(press(VKEY_SNAPSHOT, 0x37, 0, ENHANCED)), {0xE0, 0xB7, 0xE0, 0xAA}},
        {"a pasted character", press(0, 0, u'x'), {}},
    };
    for (const Case& c : cases) {
        uint8_t out[6];
        const int count = setOneBytesForConsoleKey(c.event, out);
        // Building the vector from the count checks the length as well; a count of 0 matches the
        // empty lists.
        EXPECT_EQ(std::vector<uint8_t>(out, out + count), c.bytes) << c.what;
    }
}

}  // namespace
