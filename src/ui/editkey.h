// Reading one key as the screens see it: the arrows and Delete become the codes 1 to 5,
// which the control characters Ctrl-A to Ctrl-E give too; other characters stay as they are.
#pragma once

#include <cstdint>

using EditKey = uint8_t;

inline constexpr EditKey EDIT_NONE = 0;  // an extended key other than the five below
inline constexpr EditKey EDIT_UP = 1;
inline constexpr EditKey EDIT_DOWN = 2;
inline constexpr EditKey EDIT_LEFT = 3;
inline constexpr EditKey EDIT_RIGHT = 4;
inline constexpr EditKey EDIT_DELETE = 5;
inline constexpr EditKey EDIT_TAB = 9;
inline constexpr EditKey EDIT_ENTER = 13;
inline constexpr EditKey EDIT_ESCAPE = 27;

// Blocks until a key is pressed.
EditKey readEditKey();
