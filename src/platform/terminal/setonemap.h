// The PC scan codes (set 1) that a US PC keyboard sends, for keys known only by what a
// terminal reports: the character typed, or a cursor, editing or function key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/terminal/keytable.h"
#include "platform/terminal/termkeys.h"

inline constexpr uint8_t SET_ONE_EXTENDED = 0xE0;  // prefix of the extended keys' codes
inline constexpr uint8_t SET_ONE_BREAK = 0x80;     // set in a code sent when a key goes up
// The longest sequence one key event gives (the Pause key's).
inline constexpr std::size_t SET_ONE_MAX_BYTES = 6;

// The key a character is typed with on a US keyboard: letters in either case, digits
// and punctuation with their shifted forms, Space, and the control characters (Ctrl
// with a letter gives the letter's key; Enter, Tab, Escape, Backspace as 8 or 127).
SetOneKey usKeyForCharacter(char32_t character);

// The key for a decoded terminal key; NO_SET_ONE_KEY when it has none.
SetOneKey setOneKeyForTermKey(const TermKey& key);

// The bytes sent when the key goes down (make) or up (break): at most 2, into out.
std::size_t setOneMakeBytes(SetOneKey key, uint8_t* out);
std::size_t setOneBreakBytes(SetOneKey key, uint8_t* out);
