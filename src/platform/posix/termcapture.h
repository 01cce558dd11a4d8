// Capturing from an ordinary terminal: the key as the terminal reports it stands for
// the code that key sends on a US PC keyboard. A key without a known code is passed
// over and the capture waits on. Presses only: a terminal reports no releases, and no
// Shift, Ctrl or Alt pressed alone.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/posix/termkeys.h"

// Waits at most timeoutMs (< 0: for ever) for the next terminal key; false when the
// time ran out. readTerminalKey in the program, a script in tests.
using TermKeyReader = std::function<bool(TermKey* key, int timeoutMs)>;

uint16_t captureFromTerminalKeys(const TermKeyReader& readKey, bool win32);
