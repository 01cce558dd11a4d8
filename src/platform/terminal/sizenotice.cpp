#include "platform/terminal/sizenotice.h"

#include <algorithm>

#include "platform/terminal/termpaint.h"

std::string sizeNoticeText(int rows, int columns) {
    return "pelnocfg needs a terminal of at least " + std::to_string(SCREEN_COLUMNS) + "x" +
           std::to_string(MIN_SHOWN_ROWS) + " characters; this one is " + std::to_string(columns) + "x" +
           std::to_string(rows) + ". Please make it larger, or press Ctrl-C to leave without saving.";
}

void layOutNotice(const std::string& text, int width, ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS]) {
    for (auto& row : cells) {
        std::fill(std::begin(row), std::end(row), ScreenCell{' ', 0x07});
    }
    const auto rowWidth = static_cast<std::size_t>(std::clamp(width, 1, SCREEN_COLUMNS));
    std::size_t start = text.find_first_not_of(' ');
    for (int row = 0; row < SCREEN_ROWS && start != std::string::npos; ++row) {
        std::size_t end = std::min(start + rowWidth, text.size());
        if (end < text.size() && text[end] != ' ') {
            // Back to the last space that ends a word on this row, if there is one.
            const std::size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > start) {
                end = space;
            }
        }
        for (std::size_t i = start; i < end; ++i) {
            cells[row][i - start].character = static_cast<uint8_t>(text[i]);
        }
        start = text.find_first_not_of(' ', end);
    }
}
