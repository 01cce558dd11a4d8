// Capturing from an ordinary terminal: the key as the terminal reports it stands for
// the code that key sends on a US PC keyboard. A key without a known code is passed
// over and the capture waits on. Presses only: a terminal reports no releases, and no
// Shift, Ctrl or Alt pressed alone.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/terminal/termkeys.h"

// Captures the next key with a code. The key is then watched for its repeats
// (heldKey), which the editor's key reader drops.
uint16_t captureFromTerminalKeys(TermKeyReader readKey, bool win32);

// A key held down in an ordinary terminal repeats as the same sequence, and no release
// comes. After a capture, the captured key's sequence that comes again within the
// keyboard's delay before it repeats, then each time within the gap between repeats of
// the one before, is the key still held, and is dropped; for CAPTURE_RELEASE_WAIT_MS
// at most. Any other key, or the same one after a longer pause, ends the watch and is
// the editor's.
inline constexpr int REPEAT_DELAY_MS = 700;  // the longest usual delay (X's is 660 ms)
inline constexpr int REPEAT_GAP_MS = 200;    // the slowest usual rate is 10 a second

struct HeldKey {
    bool watching = false;
    uint8_t length = 0;
    char bytes[TERM_KEY_MAX_BYTES] = {};
    std::chrono::steady_clock::time_point captured{};
    std::chrono::steady_clock::time_point last{};  // when the key came last
    bool repeated = false;                         // a repeat came since the capture
};

// The watch that the capture starts and the editor's key reader asks.
HeldKey& heldKey();
void watchHeldKey(HeldKey& held, const TermKey& key, std::chrono::steady_clock::time_point now);
// Whether key, read at now, is a repeat of the held key (to be dropped).
bool isHeldKeyRepeat(HeldKey& held, const TermKey& key, std::chrono::steady_clock::time_point now);
