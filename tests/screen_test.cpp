/*
 * Writes text, colours and rectangles to the screen held in memory and checks the resulting cells,
 * cursor and attribute. The fixture resets that shared state before each test, so a test can rely
 * on the starting attribute 0x07 and must place the cursor itself where the position matters.
 * Calls take the column first and count from 1, while the stored cells are indexed by row first
 * and from 0.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "support/test_sources.h"

#include <string>
#include <vector>

namespace {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { resetScreen(); }
    // Turns screen coordinates into array indexes: cell(80, 24) reads cells[23][79].
    static ScreenCell cell(int column, int row) { return screen().cells[row - 1][column - 1]; }
};

TEST_F(ScreenTest, ControlCharactersMoveTheCursorAndAreCounted) {
    moveCursor(10, 5);
    // "a" and "b" fill columns 10 and 11, the newline keeps column 12, and "cd" ends with the
    // cursor at 14. The newline counts as a character, hence 5.
    EXPECT_EQ(consolePrint("ab\ncd"), 5);
    // "\n" goes down one row in the same column, without a carriage return.
    EXPECT_EQ(screenRowText(5).substr(9, 2), "ab");
    EXPECT_EQ(screenRowText(6).substr(11, 2), "cd");
    EXPECT_EQ(cursorColumn(), 14);

    EXPECT_EQ(consolePrint("\rX"), 2);
    EXPECT_EQ(cell(1, 6).character, 'X');

    // Backspace steps left without erasing and stops at column 1; the bell moves nothing.
    moveCursor(3, 7);
    // From column 3 two backspaces reach column 1 and the third has no effect.
    consolePrint("\b\b\b\a");
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(screen().pendingBells, 1U);
}

TEST_F(ScreenTest, AFormattedTextOfAnyLengthIsWrittenWhole) {
    std::string transcript;
    setTestTranscript(&transcript);
    // 255 characters fit the stack buffer with their terminator; 256 do not.
    for (const std::size_t length : {std::size_t{253}, std::size_t{254}, std::size_t{1000}}) {
        transcript.clear();
        const std::string text(length, 'x');
        EXPECT_EQ(consolePrint("%s|%d", text.c_str(), 7), static_cast<int>(length) + 2) << length;
        EXPECT_EQ(transcript, text + "|7") << length;
    }
    setTestTranscript(nullptr);
}

TEST_F(ScreenTest, EveryOtherByteIsAGlyph) {
    // Built from a list of characters because a string literal would end at the leading zero byte.
    const std::string bytes = {'\x00', '\x1b', '\x1a', '\xb3', '\xff'};
    moveCursor(1, 1);
    EXPECT_EQ(consoleWrite(bytes), 5);
    for (int i = 0; i < 5; ++i) {
        // Plain char may be signed; without the cast '\xb3' could compare as a negative number
        // instead of 179.
        EXPECT_EQ(cell(1 + i, 1).character, static_cast<uint8_t>(bytes[i]));
    }
}

TEST_F(ScreenTest, OutputWrapsAfterColumn80AndScrollsPastRow25) {
    moveCursor(79, 1);
    consolePrint("abc");
    EXPECT_EQ(cell(80, 1).character, 'b');
    EXPECT_EQ(cell(1, 2).character, 'c');
    EXPECT_EQ(cursorColumn(), 2);

    moveCursor(1, 1);
    consolePrint("top");
    // Set before the scroll so that the new bottom row shows which attribute it is filled with:
    // background 3 and text 7 make 0x37.
    setTextBackground(3);
    moveCursor(5, 25);
    consolePrint("\nlast");
    // The old row 1 is gone, row 2 moved up, and the new bottom row is blank in the
    // current attribute except for what was written on it.
    EXPECT_EQ(cell(1, 1).character, 'c');
    // The newline kept column 5, so "last" starts there and column 1 stays blank.
    EXPECT_EQ(screenRowText(25).substr(4, 4), "last");
    EXPECT_EQ(cell(1, 25).character, ' ');
    EXPECT_EQ(cell(1, 25).attribute, 0x37);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ScreenTest, ColoursKeepTheOtherHalfOfTheAttribute) {
    setTextColor(15);
    setTextBackground(3);
    // The text colour sits in the low four bits and the background in bits 4 to 6: 3 and 15 make
    // 0x3F.
    EXPECT_EQ(screen().attribute, 0x3F);
    setTextBackground(8);  // only three background bits: 8 shows black
    EXPECT_EQ(screen().attribute, 0x0F);
    setTextColor(0x81);  // bit 7 is blink
    EXPECT_EQ(screen().attribute, 0x81);
    consolePrint("x");
    EXPECT_EQ(cell(1, 1).attribute, 0x81);
    clearScreen();
    EXPECT_EQ(cell(80, 25).attribute, 0x81);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 1);
}

TEST_F(ScreenTest, ACursorPositionOffTheScreenIsIgnored) {
    moveCursor(7, 8);
    // Each pair is one step past a different edge: left, right, top, bottom.
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
        moveCursor(column, row);
        EXPECT_EQ(cursorColumn(), 7);
        EXPECT_EQ(cursorRow(), 8);
    }
}

TEST_F(ScreenTest, RectanglesCopyCellsRowByRowAndRefuseOffScreen) {
    moveCursor(79, 24);
    setTextColor(14);
    consolePrint("AB");
    // "B" in column 80 wrapped the cursor, so it is placed again. "C" goes to column 79 because
    // writing the last cell of row 25 would scroll the screen.
    moveCursor(79, 25);
    consolePrint("C");
    uint8_t corner[8] = {};
    ASSERT_NE(readScreenRect(79, 24, 80, 25, corner), 0);
    // Two rows of two cells at two bytes each, character before attribute. The last cell was never
    // written and keeps the reset attribute.
    const uint8_t expected[8] = {'A', 0x0E, 'B', 0x0E, 'C', 0x0E, ' ', 0x07};
    EXPECT_EQ(std::vector<uint8_t>(corner, corner + 8), std::vector<uint8_t>(expected, expected + 8));

    uint8_t whole[SCREEN_BUFFER_BYTES];
    ASSERT_NE(readScreenRect(1, 1, 80, 25, whole), 0);
    // Cleared first, so the "B" found afterwards can only come from the write.
    clearScreen();
    ASSERT_NE(writeScreenRect(1, 1, 80, 25, whole), 0);
    EXPECT_EQ(cell(80, 24).character, 'B');

    uint8_t scratch[SCREEN_BUFFER_BYTES] = {};
    EXPECT_EQ(readScreenRect(1, 1, 81, 25, scratch), 0);
    EXPECT_EQ(readScreenRect(0, 1, 80, 25, scratch), 0);
    EXPECT_EQ(writeScreenRect(1, 1, 80, 26, scratch), 0);
    EXPECT_EQ(cell(80, 24).character, 'B');  // a refused write changes nothing
}

}  // namespace
