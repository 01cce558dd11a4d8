// Fields: a text in a fixed-width cell run at a screen position, in one of the two
// looks every editor screen uses. An empty text is how a screen clears a field.
#pragma once

#include <cstdint>

#include "platform/screen.h"

// Both looks write white text; the highlighted one puts it on cyan.
inline constexpr int FIELD_TEXT_COLOUR = COLOUR_WHITE;
inline constexpr int FIELD_NORMAL_BACKGROUND = COLOUR_BLACK;
inline constexpr int FIELD_HIGHLIGHTED_BACKGROUND = COLOUR_CYAN;

// A key binding that shares its scan code with another binding of its profile is drawn
// in looks of its own: white on red, and red on cyan while it has the focus.
enum FieldLook : uint8_t {
    LOOK_NORMAL,
    LOOK_HIGHLIGHTED,
    LOOK_DUPLICATE,
    LOOK_DUPLICATE_HIGHLIGHTED,
};
inline constexpr int FIELD_DUPLICATE_BACKGROUND = COLOUR_RED;
inline constexpr int FIELD_DUPLICATE_HIGHLIGHTED_TEXT = COLOUR_RED;

// Writes text at (column, row) and pads it with blanks in the same look up to width.
// A text as long as the width or longer is written whole and runs on past the field.
// Leaves the console's colours at the look used and the cursor behind the last
// character written.
void drawField(int16_t column, int16_t row, const char* text, uint16_t width, bool highlighted);
// The same in any of the looks.
void drawFieldInLook(int16_t column, int16_t row, const char* text, uint16_t width, FieldLook look);
