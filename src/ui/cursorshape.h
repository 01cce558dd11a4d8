// The cursor shape, remembered at start and set back at the end. On the terminal a
// shape with CURSOR_HIDDEN's bit hides the cursor and any other shape shows it.
#pragma once

#include <cstdint>

#include "platform/screen.h"  // CURSOR_HIDDEN

// Reads the current shape, remembers it and answers it.
uint16_t saveCursorShape();
// Sets a shape; 0 stands for the remembered one.
void setCursorShape(uint16_t shape);
