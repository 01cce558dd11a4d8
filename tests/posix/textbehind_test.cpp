#include "platform/terminal/textbehind.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"

namespace {

// Trailing blanks and the blank rows under the last text go; a blank row between texts
// stays as an empty line, so that the messages keep their places.
TEST(TextBehind, RowsUpToTheLastTextWithoutTrailingBlanks) {
    resetScreen();
    EXPECT_EQ(screenTextBehind(true), "");
    moveCursor(3, 1);
    consoleWrite("ab  c");
    moveCursor(1, 3);
    consoleWrite("\xb3x");
    EXPECT_EQ(screenTextBehind(true), "  ab  c\n\n\u2502x\n");
    EXPECT_EQ(screenTextBehind(false), "  ab  c\n\n|x\n");
    moveCursor(1, SCREEN_ROWS);
    consoleWrite("z");
    EXPECT_EQ(screenTextBehind(false), "  ab  c\n\n|x\n" + std::string(SCREEN_ROWS - 4, '\n') + "z\n");
    resetScreen();
}

}  // namespace
