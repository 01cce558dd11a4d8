// Reading the screen model back in tests: characters and attributes at 1-based positions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/screen.h"

// The field looks as attributes: white on black, white on cyan.
inline constexpr uint8_t NORMAL_LOOK = 0x0F;
inline constexpr uint8_t HIGHLIGHTED_LOOK = 0x3F;
// The attribute of a freshly reset screen: light grey on black.
inline constexpr uint8_t RESET_LOOK = 0x07;

inline const ScreenCell& cellAt(int column, int row) { return screen().cells[row - 1][column - 1]; }

// The characters of width cells from (column, row) on.
inline std::string screenText(int column, int row, int width) {
    std::string text;
    for (int c = column; c < column + width; ++c) {
        text += static_cast<char>(cellAt(c, row).character);
    }
    return text;
}

// Whether width cells from (column, row) on all have the attribute.
inline bool spanHasAttribute(int column, int row, int width, uint8_t attribute) {
    for (int c = column; c < column + width; ++c) {
        if (cellAt(c, row).attribute != attribute) {
            return false;
        }
    }
    return true;
}

// Fills a whole row with one character in one attribute, to see what a drawing overwrites.
inline void fillRow(int row, char character, uint8_t attribute) {
    for (ScreenCell& cell : screen().cells[row - 1]) {
        cell = ScreenCell{static_cast<uint8_t>(character), attribute};
    }
}

inline std::string trimmedRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A text as a prompt line shows it: blanks up to the line's 37 columns.
inline std::string padded(const char* text) {
    std::string line(37, ' ');
    line.replace(0, std::strlen(text), text);
    return line;
}
