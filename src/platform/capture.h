// Capturing a key binding: captureScanCode waits for one key to go down and answers its
// PC scan code (set 1): the make code, with 0xE000 added for an extended key (0x0000 to
// 0x007F, 0xE000 to 0xE07F). The pressed key is consumed by the capture alone.
//
// The raw bytes come from the best source there is, chosen anew for each capture:
// the Linux console's raw keyboard mode, else a terminal that speaks the kitty
// keyboard protocol (found at start-up by detectKittyKeyboard, or asked again when
// the terminal had not answered by then), else the keys an ordinary terminal reports,
// mapped to the codes of a US PC keyboard.
#pragma once

#include <cstdint>

uint16_t captureScanCode();

// Tests: while a source is set, captureScanCode takes its set-1 bytes from it, one per
// call, instead of from the keyboard; context is handed back to it on every call. A
// negative answer means the source ran dry: captureScanCode then gives up and answers 0
// (a test's source usually ends the test its own way before that). nullptr clears it.
using RawByteSource = int (*)(void* context);
void setRawByteSourceForTesting(RawByteSource source, void* context);
