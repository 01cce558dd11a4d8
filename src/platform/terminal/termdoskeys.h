// The DOS key a terminal key stands for: what the editor's key reads answer on a
// terminal. Characters come as their code page 437 bytes, the cursor, editing and
// function keys as the extended codes of the key table. Pure code.
#pragma once

#include "platform/keyboard.h"
#include "platform/terminal/termkeys.h"

// The DOS key for a terminal key, or false for a key DOS has no code for (a character
// outside code page 437, F13 and up, a sequence the decoder did not know).
bool dosKeyFor(const TermKey& key, DosKey* out);

// The key source of the program on a terminal: the next terminal key DOS has a code
// for, the others passed over.
DosKey readTerminalDosKey();
