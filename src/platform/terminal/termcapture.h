// Capturing from an ordinary terminal: the key as the terminal reports it stands for
// the code that key sends on a US PC keyboard. A key without a known code is passed
// over and the capture waits on. Presses only: a terminal reports no releases, and no
// Shift, Ctrl or Alt pressed alone.
#pragma once

#include <cstdint>

#include "platform/terminal/termkeys.h"

uint16_t captureFromTerminalKeys(TermKeyReader readKey, bool win32);
