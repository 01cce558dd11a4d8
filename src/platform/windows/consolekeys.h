// What the Windows console's key events mean to the program: the DOS key that readKey
// gives for a key going down, and the set-1 bytes the keyboard itself sent for a press
// or a release, rebuilt for the key capture. Plain data in, plain data out: the backend
// copies each KEY_EVENT_RECORD into a ConsoleKeyEvent.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

struct ConsoleKeyEvent {
    bool down;              // bKeyDown
    uint16_t repeatCount;   // wRepeatCount: a held key's repeats in one event
    uint16_t virtualKey;    // wVirtualKeyCode
    uint16_t scanCode;      // wVirtualScanCode: the key's set-1 make code
    char16_t character;     // uChar.UnicodeChar, 0 for a key that types nothing
    uint32_t controlState;  // dwControlKeyState
};

// The values of the console's constants that matter here (winuser.h, wincon.h).
inline constexpr uint32_t CONSOLE_ENHANCED_KEY = 0x0100;
inline constexpr uint32_t CONSOLE_SHIFT_PRESSED = 0x0010;

inline constexpr uint16_t VKEY_CANCEL = 0x03;  // Ctrl-Break
inline constexpr uint16_t VKEY_TAB = 0x09;
inline constexpr uint16_t VKEY_MENU = 0x12;  // Alt
inline constexpr uint16_t VKEY_PAUSE = 0x13;
inline constexpr uint16_t VKEY_PRIOR = 0x21;
inline constexpr uint16_t VKEY_NEXT = 0x22;
inline constexpr uint16_t VKEY_END = 0x23;
inline constexpr uint16_t VKEY_HOME = 0x24;
inline constexpr uint16_t VKEY_LEFT = 0x25;
inline constexpr uint16_t VKEY_UP = 0x26;
inline constexpr uint16_t VKEY_RIGHT = 0x27;
inline constexpr uint16_t VKEY_DOWN = 0x28;
inline constexpr uint16_t VKEY_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr uint16_t VKEY_INSERT = 0x2D;
inline constexpr uint16_t VKEY_DELETE = 0x2E;
inline constexpr uint16_t VKEY_F1 = 0x70;  // F1..F12 are 0x70..0x7B
inline constexpr uint16_t VKEY_F12 = 0x7B;
inline constexpr uint16_t VKEY_NUMLOCK = 0x90;

// The DOS key for a key going down (or for the character that Alt and a number on the
// keypad type, which comes with Alt's release), or false for a release or a key DOS has
// no code for. Ctrl-C is the character 3 (the console does not act on it); so is Ctrl-Break.
bool dosKeyForConsoleKey(const ConsoleKeyEvent& event, DosKey* out);

// The set-1 bytes for one press (once, whatever the repeat count) or release: the scan
// code, 0xE0 first for an extended key, bit 7 set on the release. Where the console's
// report differs from what the keyboard sends, the keyboard's bytes are given: Pause
// sends E1 1D 45 E1 9D C5 when it goes down and nothing when it comes up; NumLock,
// which the console flags as extended, is a plain 45; Print Screen is E0 2A E0 37 and
// E0 B7 E0 AA. Answers the number of bytes stored in out (at most 6; 0 for an event
// that carries no scan code, such as a character pasted or typed by an input method).
int setOneBytesForConsoleKey(const ConsoleKeyEvent& event, uint8_t out[6]);
