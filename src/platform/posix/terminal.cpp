// The terminal layer. Output: curses (terminfo) sets the terminal up and takes it back,
// and the painter (termpaint) sends the cells of the screen model that changed, with the
// terminal's own strings. Input: the bytes are read from the terminal here and decoded
// by decodeTermKey, so that the key capture can see the raw sequences too. Every way out
// (normal end, termination signals, fatal signals) puts the terminal back.
#include "platform/posix/terminal.h"

// The screen model first: curses declares a struct of the same name as its accessor.
#include "platform/keyboard.h"
#include "platform/posix/fdio.h"
#include "platform/posix/kittyprobe.h"
#include "platform/posix/paintsetup.h"
#include "platform/posix/termcaps.h"
#include "platform/posix/termdoskeys.h"
#include "platform/posix/terminput.h"
#include "platform/posix/termpaint.h"
#include "platform/posix/termrestore.h"
#include "platform/posix/termwake.h"
#include "platform/posix/textbehind.h"
#include "platform/screen.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct TerminalState {
    SCREEN* curses = nullptr;

    // A UTF-8 terminal shows every glyph; any other gets the line-drawing set and ASCII.
    bool utf8 = false;

    // The model goes to the terminal through the painter, which sends only what changed
    // (curses itself only sets the terminal up, and shows the notice of a small one).
    // Colours: 16 foreground colours on 8 backgrounds when the terminal has them, else 8
    // and bold for the bright half; no colours at all: reverse for a background.
    PaintTerminal paint{};
    PaintState painted = unknownPaintState();
    std::string paintBytes;
    uint64_t presentedChange = ~uint64_t{0};
    bool tooSmall = false;
    bool noticeShown = false;  // the notice of a small terminal is up for its present size
};

TerminalState tty;

// Sends the painted bytes in one write, so that a slow link carries one packet.
void flushPaint() {
    writeAll(terminalModes.outFd, tty.paintBytes.data(), tty.paintBytes.size());
    tty.paintBytes.clear();
}

// Once curses has set the terminal up.
void setupPaint() {
    describePaint(terminalModes.outFd, tty.utf8, tty.paint);
    tty.painted = unknownPaintState();
}

// Leaves the terminal in plain colours, for curses or whatever writes next.
void paintPlainNow() {
    paintPlain(tty.painted, tty.paint, tty.paintBytes);
    flushPaint();
}

void showSizeNotice() {
    paintPlainNow();
    tty.painted = unknownPaintState();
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
    terminalModes.cursorVisible = false;
    curs_set(0);
    refresh();
}

void handleResize() {
    winsize size{};
    if (ioctl(terminalModes.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    tty.painted.valid = false;
    tty.noticeShown = false;
    tty.presentedChange = ~uint64_t{0};
    clearok(curscr, TRUE);
}

}  // namespace

int terminalStart() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fprintf(stderr, "pelnocfg: standard input and output must be a terminal\n");
        return 0;
    }
    // Only the character type matters here (UTF-8 or not, for the glyphs); loading every
    // other part of the locale costs start-up time for nothing the program uses.
    std::setlocale(LC_CTYPE, "");
    tty.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!openWakePipe()) {
        std::fprintf(stderr, "pelnocfg: cannot set up the terminal: %s\n", std::strerror(errno));
        return 0;
    }
    terminalModes.haveOriginalTermios = tcgetattr(terminalModes.inFd, &terminalModes.originalTermios) == 0;

    // Our handlers first: curses leaves signals alone that already have one.
    installSignalHandlers();
    // The terminfo entry is read once, here.
    tty.curses = newterm(nullptr, stdout, stdin);
    if (tty.curses == nullptr) {
        restoreDefaultSignalHandlers();
        int setupError = 0;
        const char* type = std::getenv("TERM");
        if (setupterm(nullptr, STDOUT_FILENO, &setupError) != OK) {
            std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" is not known to terminfo\n",
                         type != nullptr ? type : "");
        } else {
            std::fprintf(stderr, "pelnocfg: cannot set up the terminal\n");
        }
        return 0;
    }
    // Curses has written nothing yet: a type that cannot place the cursor is refused
    // with the terminal as it was.
    if (!paintable()) {
        delscreen(tty.curses);
        tty.curses = nullptr;
        if (terminalModes.haveOriginalTermios) {
            tcsetattr(terminalModes.inFd, TCSANOW, &terminalModes.originalTermios);
        }
        restoreDefaultSignalHandlers();
        const char* type = std::getenv("TERM");
        std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" cannot place the cursor on the screen\n",
                     type != nullptr ? type : "");
        return 0;
    }
    prepareRestoreSequences();
    terminalModes.active = true;
    raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
    noecho();
    // Asked once the terminal no longer echoes, so that a late answer is never shown,
    // and before curses writes anything.
    detectKittyKeyboard(terminalModes.inFd, terminalModes.outFd);
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // key sequences are decoded here, not by curses (the keypad mode is set below)
    typeahead(-1);          // never cut a screen update short because a key is waiting
    leaveok(stdscr, TRUE);  // curses never shows the model: its cursor stays where it is
    terminalModes.cursorVisible = false;
    curs_set(0);
    setupPaint();
    // Out with what curses has buffered so far (the switch to the full-screen mode),
    // before the painter writes anything.
    refresh();
    // The keypad in application mode, so that its keys come apart from the digits and
    // arrows they also type, for the key capture.
    const std::string keypadOn = capabilityText("smkx");
    writeAll(terminalModes.outFd, keypadOn.data(), keypadOn.size());
    terminalModes.haveProgramTermios = tcgetattr(terminalModes.inFd, &terminalModes.programTermios) == 0;
    setKeySource(readTerminalDosKey);
    return 1;
}

void terminalStop() {
    if (!terminalModes.active) {
        return;
    }
    runRestoreActions();
    presentScreen();
    paintPlainNow();
    const std::string keypadOff = capabilityText("rmkx");
    writeAll(terminalModes.outFd, keypadOff.data(), keypadOff.size());
    // Curses does not know where the painter left the cursor: from an unknown place, it
    // goes to the bottom line with an absolute move, which endwin then leaves alone.
    mvcur(-1, -1, LINES - 1, 0);
    endwin();
    if (tty.curses != nullptr) {
        delscreen(tty.curses);
        tty.curses = nullptr;
    }
    if (terminalModes.haveOriginalTermios) {
        tcsetattr(terminalModes.inFd, TCSAFLUSH, &terminalModes.originalTermios);
    }
    terminalModes.active = false;
    restoreDefaultSignalHandlers();
    writeScreenTextBehind(tty.utf8);
}

void presentScreen() {
    if (!terminalModes.active) {
        return;
    }
    if (takeRepaintRequest()) {
        handleResize();
    }
    const Screen& model = screen();
    const bool tooSmall = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
    if (tooSmall) {
        if (!tty.tooSmall || !tty.noticeShown) {
            showSizeNotice();
        }
        tty.tooSmall = true;
        tty.noticeShown = true;
        return;
    }
    if (tty.tooSmall) {
        tty.tooSmall = false;
        tty.painted.valid = false;
    }
    if (tty.painted.valid && tty.presentedChange == model.changeCount && model.pendingBells == 0) {
        return;
    }
    tty.paint.screenRows = LINES;
    tty.paint.screenColumns = COLS;
    paintCells(tty.painted, model.cells, tty.paint, tty.paintBytes);
    tty.presentedChange = model.changeCount;
    const bool visible = (model.cursorShape & CURSOR_HIDDEN) == 0;
    if (visible) {
        paintCursor(tty.painted, model.row - 1, model.column - 1, tty.paint, tty.paintBytes);
    }
    flushPaint();
    if (visible != static_cast<bool>(terminalModes.cursorVisible)) {
        terminalModes.cursorVisible = visible;
        curs_set(visible ? 1 : 0);
    }
    if (model.pendingBells > 0) {
        beep();
        screen().pendingBells = 0;
    }
}

bool readTerminalKey(TermKey* key, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        presentScreen();
        // While the size notice is up the user cannot see what a key would act on: it is dropped.
        if (takeInputKey(false, key)) {
            if (tty.tooSmall) {
                continue;
            }
            return true;
        }
        // A partial sequence is complete after the escape delay, or it was a lone Escape.
        if (!waitForInput(terminalModes.inFd, nextInputWait(timeoutMs, deadline))) {
            if (inputPending() && takeInputKey(true, key) && !tty.tooSmall) {
                return true;
            }
            if (timeoutMs >= 0 && millisecondsLeft(deadline) == 0) {
                return false;
            }
        }
    }
}

int terminalInputFd() { return terminalModes.inFd; }
int terminalOutputFd() { return terminalModes.outFd; }
