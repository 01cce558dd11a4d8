#include "ui/field.h"

#include "platform/screen.h"

namespace {

struct LookColours {
    uint8_t text;
    uint8_t background;
};

// By FieldLook.
constexpr LookColours lookColours[] = {
    {FIELD_TEXT_COLOUR, FIELD_NORMAL_BACKGROUND},
    {FIELD_TEXT_COLOUR, FIELD_HIGHLIGHTED_BACKGROUND},
    {FIELD_TEXT_COLOUR, FIELD_DUPLICATE_BACKGROUND},
    {FIELD_DUPLICATE_HIGHLIGHTED_TEXT, FIELD_HIGHLIGHTED_BACKGROUND},
};

}  // namespace

void drawField(int16_t column, int16_t row, const char* text, uint16_t width, bool highlighted) {
    drawFieldInLook(column, row, text, width, highlighted ? LOOK_HIGHLIGHTED : LOOK_NORMAL);
}

void drawFieldInLook(int16_t column, int16_t row, const char* text, uint16_t width, FieldLook look) {
    setTextColor(lookColours[look].text);
    setTextBackground(lookColours[look].background);
    moveCursor(column, row);
    // Pad from what the console says it wrote, not from the text's length: a short
    // write still leaves the field filled to its width.
    auto written = static_cast<unsigned>(consoleWriteGlyphs(text));
    while (written < width) {
        consolePrint(" ");
        ++written;
    }
}
