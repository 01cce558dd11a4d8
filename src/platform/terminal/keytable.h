// The one table of the keys a terminal names by an escape sequence rather than by the
// character they type: for each, what the terminal sends, the name of its string in a
// terminfo entry, the PC scan code (set 1) a keyboard sends for it, and the key a DOS
// keyboard read gives for it; and the keypad's keys beside them. The decoders of
// terminal sequences and kitty events and the set-1 map read it; the decoder hands the
// row it found on with the key, so nothing looks a key up twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/terminal/termkeys.h"

struct SetOneKey {
    uint8_t code;   // the make code; 0 when no key is known
    bool extended;  // sent after SET_ONE_EXTENDED
};

inline constexpr SetOneKey NO_SET_ONE_KEY = {0, false};

struct KeyIdentity {
    TermKeyType type;
    uint8_t function;  // 1..20 for a function key, else 0
    // The final of "CSI X", "CSI 1 ; mods X" and "SS3 X"; 0 when the key has none.
    char letter;
    // The number of "CSI number ~" (vt220, xterm, rxvt, kitty); 0 when the key has none.
    uint8_t tilde;
    // A second number the Linux console (and vt220's Find and Select) send for Home and
    // End, which kitty never sends; 0 for the other keys.
    uint8_t consoleTilde;
    // The letter of the Linux console's "CSI [ X" (its F1 to F5); 0 for the other keys.
    char consoleLetter;
    // The capability that holds the key's string in a terminfo entry; nullptr for none.
    const char* terminfoName;
    SetOneKey setOne;  // NO_SET_ONE_KEY for a key a PC keyboard does not have
    DosKey dos;        // {0, false} when DOS has no code for the key
};

// The table's rows, for walking them (as the terminfo entry's strings are merged).
std::size_t keyIdentityCount();
const KeyIdentity& keyIdentity(std::size_t index);

// A key of the numeric keypad, told apart where the terminal reports it as the keypad's:
// the letter of its SS3 form in application mode and the character it types there (0
// for the keys that have none), its number in the kitty keyboard protocol, and the PC
// scan code (set 1) a keyboard sends for it.
struct KeypadIdentity {
    char letter;
    char character;
    uint32_t kittyNumber;
    SetOneKey setOne;
};

// The keypad key of "SS3 letter", of the character it types, or of its kitty number;
// nullptr for none.
const KeypadIdentity* keypadByLetter(char letter);
const KeypadIdentity* keypadByCharacter(char32_t character);
const KeypadIdentity* keypadByKittyNumber(uint32_t number);

// The key whose sequence ends in letter, or nullptr.
const KeyIdentity* keyByLetter(char letter);
// The key of the Linux console's "CSI [ letter", or nullptr.
const KeyIdentity* keyByConsoleLetter(char letter);
// The key of "CSI number ~", or nullptr; the Linux console's numbers only when asked for.
const KeyIdentity* keyByTilde(uint32_t number, bool consoleNumbers);
