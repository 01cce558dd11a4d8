// Capturing from a terminal that speaks the kitty keyboard protocol. For the capture
// the terminal is asked to report every key, modifiers alone included, as an escape
// code with its press, repeat and release; afterwards its flags are popped again.
//
// Keeping the captured key away from the editor: after the press, the capture reads on
// until that key's release (at most CAPTURE_RELEASE_WAIT_MS), so its repeats go too.
// Then it pops the flags and asks for the device attributes, and drops everything
// that comes before their answer (at most KITTY_FENCE_TIMEOUT_MS): those events were
// sent under the capture's flags, and readKey would not understand them. What comes
// after the answer is in the terminal's usual encoding again. A termination signal
// during the capture does the same before the program ends, so that whatever reads the
// terminal next does not get those events as typed text.
#pragma once

#include <cstdint>

#include "platform/terminal/kittykeys.h"
#include "platform/terminal/termkeys.h"

// What the capture asks for: keys told apart from their legacy forms, press, repeat and
// release reported, the base-layout key beside the typed one, and every key (modifiers
// and plain text included) as an escape code.
inline constexpr int KITTY_CAPTURE_FLAGS =
    KITTY_DISAMBIGUATE | KITTY_EVENT_TYPES | KITTY_ALTERNATE_KEYS | KITTY_ALL_KEYS_AS_ESCAPES;
static_assert(KITTY_CAPTURE_FLAGS >= 10 && KITTY_CAPTURE_FLAGS < 100, "two decimal digits");
inline constexpr char KITTY_CAPTURE_TENS = static_cast<char>('0' + KITTY_CAPTURE_FLAGS / 10);
inline constexpr char KITTY_CAPTURE_UNITS = static_cast<char>('0' + KITTY_CAPTURE_FLAGS % 10);
// "CSI > flags u" pushes them; the first push also asks which flags hold ("CSI ? u"),
// the push after a stop does not.
// clang-format off
inline constexpr char KITTY_PUSH_CAPTURE_FLAGS[] = {
    '\x1b', '[', '>', KITTY_CAPTURE_TENS, KITTY_CAPTURE_UNITS, 'u', '\x1b', '[', '?', 'u', '\0'};
inline constexpr char KITTY_PUSH_FLAGS_AGAIN[] = {'\x1b', '[', '>', KITTY_CAPTURE_TENS, KITTY_CAPTURE_UNITS, 'u', '\0'};
// clang-format on
inline constexpr char KITTY_POP_FLAGS[] = "\x1b[<u";
inline constexpr char KITTY_POP_FLAGS_AND_FENCE[] = "\x1b[<u\x1b[c";
inline constexpr int KITTY_FENCE_TIMEOUT_MS = 200;

// What the capture reads and writes through, and the terminal's restore registry.
struct KittyCaptureIo {
    TermKeyReader readKey;
    int outputFd;  // where the flags are pushed and popped
    // Where the terminal's bytes come in, for the restore action alone (which cannot use
    // readKey); -1 when there is none.
    int inputFd;
    // The terminal's restore actions: popping the flags (and pushing them again after a
    // stop) is one while a capture runs.
    int (*registerRestore)(void (*restore)(), void (*resume)());
    void (*unregisterRestore)(int id);
};

uint16_t captureFromKittyTerminal(const KittyCaptureIo& io, bool win32);
