#include "platform/posix/cursesscreen.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/termrestore.h"
#include "platform/screen.h"

// After the screen model: curses declares a struct of the same name as its accessor,
// and term.h a macro for every capability name.
#include <curses.h>
#include <term.h>

namespace {

SCREEN* curses = nullptr;

}  // namespace

bool startCurses() {
    curses = newterm(nullptr, stdout, stdin);
    if (curses != nullptr) {
        return true;
    }
    int setupError = 0;
    const char* type = std::getenv("TERM");
    if (setupterm(nullptr, STDOUT_FILENO, &setupError) != OK) {
        std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" is not known to terminfo\n",
                     type != nullptr ? type : "");
    } else {
        std::fprintf(stderr, "pelnocfg: cannot set up the terminal\n");
    }
    return false;
}

void dropCurses() {
    delscreen(curses);
    curses = nullptr;
}

void setCursesInput() {
    raw();
    noecho();
}

void setCursesOutput() {
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // key sequences are decoded by the terminal layer, not by curses
    typeahead(-1);          // never cut a screen update short because a key is waiting
    leaveok(stdscr, TRUE);  // curses never shows the model: its cursor stays where it is
    showCursor(false);
}

void flushCurses() { refresh(); }

void endCurses() {
    // Curses does not know where the painter left the cursor: from an unknown place, it
    // goes to the bottom line with an absolute move, which endwin then leaves alone.
    mvcur(-1, -1, LINES - 1, 0);
    endwin();
    if (curses != nullptr) {
        delscreen(curses);
        curses = nullptr;
    }
}

int cursesRows() { return LINES; }
int cursesColumns() { return COLS; }

void resizeCurses(int outFd) {
    winsize size{};
    if (ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    clearok(curscr, TRUE);
}

void showSizeNotice() {
    clearok(curscr, TRUE);  // curses does not know what the painter left: all anew
    erase();
    attrset(A_NORMAL);
    const std::string notice = "pelnocfg needs a terminal of at least " + std::to_string(SCREEN_COLUMNS) + "x" +
                               std::to_string(SCREEN_ROWS) + " characters; this one is " + std::to_string(COLS) + "x" +
                               std::to_string(LINES) + ". Please make it larger.";
    int row = 0;
    for (std::size_t start = 0; start < notice.size() && row < LINES; ++row) {
        const auto width = static_cast<std::size_t>(COLS > 0 ? COLS : 1);
        mvaddnstr(row, 0, notice.c_str() + start, static_cast<int>(std::min(width, notice.size() - start)));
        start += width;
    }
    showCursor(false);
    refresh();
}

void showCursor(bool visible) {
    terminalModes.cursorVisible = visible;
    curs_set(visible ? 1 : 0);
}

void ringBell() { beep(); }
