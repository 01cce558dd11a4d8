// The reference painter: curses itself painting the screens of a run, one after the
// other, so that the bytes its doupdate sends for a key can be set beside the
// program's. It reads the screens (vt_screen.h) from the file named by its argument,
// shows the first, and moves on to the next on every byte it reads from the terminal;
// after the last it ends.
//
// Every cell keeps its glyph (the same UTF-8 character, or the same byte from the
// line-drawing set) and its look (colours through colour pairs made up front, bold,
// reverse); the cursor is shown where the screen has it, and left alone where hidden.
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <utility>
#include <vector>

#include "support/vt_screen.h"

namespace {

wchar_t decodeUtf8(const VtCell& cell) {
    const auto lead = static_cast<unsigned char>(cell.bytes[0]);
    if (cell.length == 1) {
        return lead;
    }
    wchar_t value = lead & (0x7F >> cell.length);
    for (int i = 1; i < cell.length; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(cell.bytes[i]) & 0x3F);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<VtScreen> screens;
    if (argc != 2 || !readVtScreens(argv[1], screens)) {
        std::fprintf(stderr, "usage: pelnocfg_bench_curses SCREENS\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        return 2;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    typeahead(-1);  // every update sent whole, as the program does
    start_color();
    const bool defaultColours = use_default_colors() == OK;

    // One pair per combination of colours, all made before anything is shown.
    std::vector<std::pair<int, int>> pairs;
    const auto pairFor = [&pairs](const VtLook& look) {
        const std::pair<int, int> colours{look.foreground, look.background};
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i] == colours) {
                return static_cast<short>(i + 1);
            }
        }
        pairs.push_back(colours);
        return static_cast<short>(pairs.size());
    };
    for (const VtScreen& screen : screens) {
        for (const auto& row : screen.cells) {
            for (const VtCell& cell : row) {
                pairFor(cell.look);
            }
        }
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const int foreground = pairs[i].first >= 0 || defaultColours ? pairs[i].first : COLOR_WHITE;
        const int background = pairs[i].second >= 0 || defaultColours ? pairs[i].second : COLOR_BLACK;
        init_pair(static_cast<short>(i + 1), static_cast<short>(foreground), static_cast<short>(background));
    }

    for (const VtScreen& screen : screens) {
        for (int row = 0; row < VT_ROWS; ++row) {
            for (int column = 0; column < VT_COLUMNS; ++column) {
                const VtCell& cell = screen.cells[row][column];
                attr_t attributes = A_NORMAL;
                attributes |= cell.look.bold ? A_BOLD : 0;
                attributes |= cell.look.reverse ? A_REVERSE : 0;
                attributes |= cell.lineDrawing ? A_ALTCHARSET : 0;
                const wchar_t text[2] = {decodeUtf8(cell), L'\0'};
                cchar_t character{};
                setcchar(&character, text, attributes, pairFor(cell.look), nullptr);
                mvwadd_wch(stdscr, row, column, &character);  // the last cell answers ERR, but is set
            }
        }
        if (screen.cursorVisible) {
            curs_set(1);
            leaveok(stdscr, FALSE);
            wmove(stdscr, screen.row, screen.column);
        } else {
            curs_set(0);
            leaveok(stdscr, TRUE);
        }
        wnoutrefresh(stdscr);
        doupdate();
        char key = 0;
        if (read(STDIN_FILENO, &key, 1) != 1) {
            break;
        }
    }
    endwin();
    return 0;
}
