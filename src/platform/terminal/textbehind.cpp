#include "platform/terminal/textbehind.h"

#include <cstdio>
#include <string_view>

#include "platform/screen.h"
#include "platform/terminal/termpaint.h"

std::string screenTextBehind(bool utf8) {
    int lastRow = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        const std::string_view text = screenRowText(row);
        if (text.find_first_not_of(' ') != std::string_view::npos) {
            lastRow = row;
        }
    }
    std::string out;
    for (int row = 1; row <= lastRow; ++row) {
        const std::string_view text = screenRowText(row);
        const std::size_t end = text.find_last_not_of(' ');
        if (end != std::string_view::npos) {
            for (std::size_t i = 0; i <= end; ++i) {
                appendPlainGlyph(out, static_cast<uint8_t>(text[i]), utf8);
            }
        }
        out += '\n';
    }
    return out;
}

void writeScreenTextBehind(bool utf8) {
    const std::string out = screenTextBehind(utf8);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}
