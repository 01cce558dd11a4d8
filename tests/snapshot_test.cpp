#include "ui/snapshot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/screen_probe.h"

namespace {

// Something worth saving: text in a few colours over several rows and the cursor
// somewhere in the middle.
void drawSomething() {
    resetScreen();
    setTextColor(14);
    setTextBackground(1);
    consolePrint("Opening Config File\r\nOK!\r\n");
    setTextColor(7);
    setTextBackground(0);
    moveCursor(70, 24);
    consolePrint("wraps onto the last row");
    moveCursor(17, 9);
}

bool screenIsBlank(uint8_t attribute) {
    for (const auto& row : screen().cells) {
        for (const ScreenCell& cell : row) {
            if (cell.character != ' ' || cell.attribute != attribute) {
                return false;
            }
        }
    }
    return true;
}

TEST(ScreenSnapshot, SaveClearsAndRestoreBringsBackCellsAndCursor) {
    drawSomething();
    Screen before = screen();

    ScreenSnapshot snapshot{};
    ASSERT_EQ(saveScreen(snapshot), 1);
    EXPECT_TRUE(snapshot.cells);
    EXPECT_TRUE(screenIsBlank(before.attribute));
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 1);

    // The editor draws over everything meanwhile, in its own colours.
    setTextColor(15);
    setTextBackground(3);
    consolePrint("editor screen");
    moveCursor(40, 20);

    setTextColor(7);
    setTextBackground(0);
    restoreScreen(snapshot);
    EXPECT_EQ(std::memcmp(screen().cells, before.cells, sizeof before.cells), 0);
    EXPECT_EQ(cursorColumn(), 17);
    EXPECT_EQ(cursorRow(), 9);
    EXPECT_FALSE(snapshot.cells);
}

TEST(ScreenSnapshot, OutOfMemoryReportsOnceAndLeavesTheScreen) {
    drawSomething();
    ScreenSnapshot snapshot{};
    failHeapRequestAt(1);
    EXPECT_EQ(saveScreen(snapshot), 0);
    failHeapRequestAt(0);

    EXPECT_FALSE(snapshot.cells);
    EXPECT_EQ(screenText(1, 1, 19), "Opening Config File");  // not cleared
    EXPECT_EQ(screenText(1, 10, 22), "Error: Out of Memory! ");
    EXPECT_EQ(screenText(1, 11, 80), std::string(80, ' '));
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 11);

    // Nothing was saved, so there is nothing to bring back.
    const Screen afterFailure = screen();
    restoreScreen(snapshot);
    EXPECT_EQ(std::memcmp(screen().cells, afterFailure.cells, sizeof afterFailure.cells), 0);
}

}  // namespace
