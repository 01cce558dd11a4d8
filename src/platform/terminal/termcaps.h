// The terminal type's strings as terminfo holds them, for the terminal type loaded
// (at start, or by a test), and as they are sent: terminfo's padding marks
// ("$<5>") resolved, for the painter, the restore sequences and the keypad mode alike.
#pragma once

#include <string>

// A string capability, nullptr where the type has none.
const char* capability(const char* name);

// A terminfo string as it is sent: its padding marks ("$<5>") taken out, never waited
// for nor sent as pad bytes. "" for nullptr.
std::string sendable(const char* text);

// A string capability as it is sent, "" where the type has none.
std::string capabilityText(const char* name);
