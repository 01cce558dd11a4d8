// Reading one key as the screens see it: the arrows and Delete become the codes 1 to 5,
// which the control characters Ctrl-A to Ctrl-E give too; other characters stay as they
// are. Insert gets a code above every character, so that no control character stands
// for it.
#pragma once

#include <cstdint>

using EditKey = uint16_t;

inline constexpr EditKey EDIT_NONE = 0;  // an extended key other than the six below
inline constexpr EditKey EDIT_UP = 1;
inline constexpr EditKey EDIT_DOWN = 2;
inline constexpr EditKey EDIT_LEFT = 3;
inline constexpr EditKey EDIT_RIGHT = 4;
inline constexpr EditKey EDIT_DELETE = 5;
inline constexpr EditKey EDIT_TAB = 9;
inline constexpr EditKey EDIT_ENTER = 13;
inline constexpr EditKey EDIT_ESCAPE = 27;
inline constexpr EditKey EDIT_INSERT = 0x100 | 0x52;  // above the characters; 0x52 its scan code

// Blocks until a key is pressed.
EditKey readEditKey();
