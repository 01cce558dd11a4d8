#include "platform/terminal/sizenotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> rowsOf(const ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS]) {
    std::vector<std::string> rows;
    for (const auto& row : cells) {
        std::string text;
        for (const ScreenCell& cell : row) {
            text += static_cast<char>(cell.character);
        }
        // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
        // erased. Such rows are then dropped, which means the result does not tell how far down
        // the notice stands.
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) {
            rows.push_back(text);
        }
    }
    return rows;
}

TEST(SizeNotice, WrapsItsWordsAtTheWindowsWidth) {
    // Shared by the cases, so text left over from a longer notice would show up as extra rows in
    // the next one.
    static ScreenCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> rows;
    };
    // "needs a terminal" is exactly 16 characters and fills its row, while "of at least 80x23"
    // would take 17 and is broken.
    const Case cases[] = {
        {"needs a terminal of at least 80x23", 16, {"needs a terminal", "of at least", "80x23"}},
        {"one two", 3, {"one", "two"}},
        {"a longword", 4, {"a", "long", "word"}},                                   // cut where it cannot wrap
        {"fits on one row", 200, {"fits on one row"}},                              // at most the model's width
        {std::string(90, 'x'), 100, {std::string(80, 'x'), std::string(10, 'x')}},  // the model's width
    };
    for (const Case& c : cases) {
        layOutNotice(c.text, c.width, cells);
        EXPECT_EQ(rowsOf(cells), c.rows) << c.text << " at " << c.width;
    }
    // The rows come first in the call, but the text puts the columns first: 20, 60 reads as 60x20.
    EXPECT_EQ(sizeNoticeText(20, 60),
              "pelnocfg needs a terminal of at least 80x23 characters; this one is 60x20. Please make it larger, or "
              "press Ctrl-C to leave without saving.");
}

}  // namespace
