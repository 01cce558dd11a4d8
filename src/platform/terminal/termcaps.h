// The terminal type's strings as terminfo holds them, for the terminal type loaded
// (at start, or by a test), and as they are sent: terminfo's padding marks
// ("$<5>") resolved, for the painter, the restore sequences and the keypad mode alike.
#pragma once

#include <string>

// A string capability, nullptr where the type has none.
const char* capability(const char* name);

// A terminfo string as it is sent: tputs turns its padding into pad bytes where the
// terminal needs them, and drops it where it does not (xon, or below the padding baud
// rate). "" for nullptr.
std::string sendable(const char* text);

// A string capability as it is sent, "" where the type has none.
std::string capabilityText(const char* name);
