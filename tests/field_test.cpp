#include "ui/field.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_probe.h"

namespace {

struct FieldCase {
    const char* text;
    uint16_t width;
    bool highlighted;
    const char* shown;  // what the field's cells hold afterwards, padding included
};

// A field at column 10 of row 5, on a row filled with dots in the reset colours.
constexpr int COLUMN = 10;
constexpr int ROW = 5;

TEST(DrawField, WritesTextPaddedToWidthInItsLook) {
    const FieldCase cases[] = {
        {"Zoom", 6, false, "Zoom  "},
        {"", 37, false, "                                     "},  // a cleared prompt line
        {"Scale", 5, false, "Scale"},                              // exactly the width: no padding
        {"Jitter", 4, false, "Jitter"},                            // longer: written whole, not cut
        {"OK", 0, false, "OK"},
        {"No", 3, true, "No "},  // the padding takes the highlight too
        {"", 4, true, "    "},
        // A name from the file: bell, backspace and the rest show as glyphs; nothing beeps
        // and the cursor does not step back over the frame.
        {"a\a\b\r\nz", 8, false, "a\a\b\r\nz  "},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\", width " + std::to_string(c.width));
        resetScreen();
        fillRow(ROW, '.', RESET_LOOK);
        drawField(COLUMN, ROW, c.text, c.width, c.highlighted);

        const int length = static_cast<int>(std::string(c.shown).size());
        EXPECT_EQ(screenText(COLUMN, ROW, length), c.shown);
        EXPECT_TRUE(spanHasAttribute(COLUMN, ROW, length, c.highlighted ? HIGHLIGHTED_LOOK : NORMAL_LOOK));
        // Nothing beyond the field or the text, whichever is longer, and nothing before it.
        EXPECT_EQ(screenText(COLUMN + length, ROW, 3), "...");
        EXPECT_EQ(cellAt(COLUMN + length, ROW).attribute, RESET_LOOK);
        EXPECT_EQ(screenText(COLUMN - 1, ROW, 1), ".");
        EXPECT_EQ(cursorColumn(), COLUMN + length);
        EXPECT_EQ(cursorRow(), ROW);
        EXPECT_EQ(screen().pendingBells, 0U);
    }
}

TEST(DrawField, LeavesTheConsoleInTheLookJustUsed) {
    resetScreen();
    drawField(COLUMN, ROW, "Yes", 4, true);
    consolePrint("x");
    EXPECT_EQ(cellAt(COLUMN + 4, ROW).character, 'x');
    EXPECT_EQ(cellAt(COLUMN + 4, ROW).attribute, HIGHLIGHTED_LOOK);

    drawField(COLUMN, ROW, "No", 3, false);
    consolePrint("y");
    EXPECT_EQ(cellAt(COLUMN + 3, ROW).attribute, NORMAL_LOOK);
}

TEST(DrawField, NormalLookOverridesColoursSetBefore) {
    resetScreen();
    setTextColor(4);
    setTextBackground(6);
    drawField(COLUMN, ROW, "A", 2, false);
    EXPECT_TRUE(spanHasAttribute(COLUMN, ROW, 2, NORMAL_LOOK));
}

}  // namespace
