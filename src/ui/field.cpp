#include "ui/field.h"

#include "platform/screen.h"

void drawField(int16_t column, int16_t row, const char* text, uint16_t width, bool highlighted) {
    setTextColor(FIELD_TEXT_COLOUR);
    setTextBackground(highlighted ? FIELD_HIGHLIGHTED_BACKGROUND : FIELD_NORMAL_BACKGROUND);
    moveCursor(column, row);
    // Pad from what the console says it wrote, not from the text's length: a short
    // write still leaves the field filled to its width.
    auto written = static_cast<unsigned>(consoleWriteGlyphs(text));
    while (written < width) {
        consolePrint(" ");
        ++written;
    }
}
