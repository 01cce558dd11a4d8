// What a terminal too small for the screen shows instead: the size it needs, the size
// it has, and how to leave. Pure code.
#pragma once

#include <string>

#include "platform/screen.h"

// The notice for a terminal of this size.
std::string sizeNoticeText(int rows, int columns);

// Lays text out in cells (blanks in light grey on black elsewhere), its words wrapped at
// width columns (at most the model's); a word longer than a row is cut across rows.
void layOutNotice(const std::string& text, int width, ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS]);
