// The keyboard as DOS gives it. Every backend decodes a key once, into a DosKey: an
// ordinary character, or the PC scan code of an extended key (arrows, F-keys, ...).
// readDosKey hands that record on whole, to the editor's key reads; readKey gives it as
// a DOS keyboard read does, 0 and then the scan code at the next call for an extended key.
#pragma once

#include <cstdint>

struct DosKey {
    uint8_t code;   // the character, or the scan code of an extended key
    bool extended;  // true: readKey gives 0 first, then code
};

// Extended scan codes as a DOS keyboard read gives them.
inline constexpr uint8_t SCAN_F1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr uint8_t SCAN_HOME = 0x47;
inline constexpr uint8_t SCAN_UP = 0x48;
inline constexpr uint8_t SCAN_PGUP = 0x49;
inline constexpr uint8_t SCAN_LEFT = 0x4B;
inline constexpr uint8_t SCAN_RIGHT = 0x4D;
inline constexpr uint8_t SCAN_END = 0x4F;
inline constexpr uint8_t SCAN_DOWN = 0x50;
inline constexpr uint8_t SCAN_PGDN = 0x51;
inline constexpr uint8_t SCAN_INSERT = 0x52;
inline constexpr uint8_t SCAN_DELETE = 0x53;
inline constexpr uint8_t SCAN_F11 = 0x85;
inline constexpr uint8_t SCAN_F12 = 0x86;

// Where keys come from: the console while the program runs, a script in tests.
// The source blocks until a key is there; context is handed back to it on every call.
using KeySource = DosKey (*)(void* context);
void setKeySource(KeySource source, void* context);

// The next key, whole. After a readKey that gave the 0 of an extended key, its scan
// code comes first, as the character it is to a DOS keyboard read.
DosKey readDosKey();
// One key, no echo: a character, or 0 and then the scan code for an extended key.
int readKey();

// Pasted text, where the console marks a paste (a terminal's bracketed paste), is no
// keys at all: the key sources drop it, except while a line is read, when they give the
// paste's printable characters (and nothing else of it).
void acceptPastedText(bool accept);
bool pastedTextAccepted();
