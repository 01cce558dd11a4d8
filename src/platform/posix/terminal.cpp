// The terminal layer, put together from its parts: curses (cursesscreen) sets the
// terminal up and takes it back, the painter (termpaint, given the terminal's strings by
// paintsetup) sends the cells of the screen model that changed, the key bytes are read
// and decoded apart from curses (terminput) so that the key capture sees the raw
// sequences too, and every way out (normal end, signals, a stop) puts the terminal back
// (termrestore).
#include "platform/posix/terminal.h"

#include "platform/keyboard.h"
#include "platform/posix/cursesscreen.h"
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

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TerminalState {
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

// The notice goes through curses, which must find the terminal in plain colours; the
// painter then knows nothing of what the terminal shows.
void showNotice() {
    paintPlainNow();
    tty.painted = unknownPaintState();
    showSizeNotice();
}

void handleResize() {
    resizeCurses(terminalModes.outFd);
    tty.painted.valid = false;
    tty.noticeShown = false;
    tty.presentedChange = ~uint64_t{0};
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
    if (!startCurses()) {
        restoreDefaultSignalHandlers();
        return 0;
    }
    // Curses has written nothing yet: a type that cannot place the cursor is refused
    // with the terminal as it was.
    if (!paintable()) {
        dropCurses();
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
    setCursesInput();
    // Asked once the terminal no longer echoes, so that a late answer is never shown,
    // and before curses writes anything. Keys typed meanwhile are the first ones read.
    KittyTypeahead typed;
    detectKittyKeyboard(terminalModes.inFd, terminalModes.outFd, &typed);
    keepInput(typed.bytes, typed.length);
    setCursesOutput();
    setupPaint();
    // Out with what curses has buffered so far (the switch to the full-screen mode),
    // before the painter writes anything.
    flushCurses();
    // The keypad in application mode, so that its keys come apart from the digits and
    // arrows they also type, for the key capture.
    const std::string keypadOn = capabilityText("smkx");
    writeAll(terminalModes.outFd, keypadOn.data(), keypadOn.size());
    terminalModes.haveProgramTermios = tcgetattr(terminalModes.inFd, &terminalModes.programTermios) == 0;
    setKeySource([](void*) { return readTerminalDosKey(); }, nullptr);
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
    endCurses();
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
    const int rows = cursesRows();
    const int columns = cursesColumns();
    const bool tooSmall = rows < SCREEN_ROWS || columns < SCREEN_COLUMNS;
    if (tooSmall) {
        if (!tty.tooSmall || !tty.noticeShown) {
            showNotice();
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
    tty.paint.screenRows = rows;
    tty.paint.screenColumns = columns;
    paintCells(tty.painted, model.cells, tty.paint, tty.paintBytes);
    tty.presentedChange = model.changeCount;
    const bool visible = (model.cursorShape & CURSOR_HIDDEN) == 0;
    if (visible) {
        paintCursor(tty.painted, model.row - 1, model.column - 1, tty.paint, tty.paintBytes);
    }
    flushPaint();
    if (visible != static_cast<bool>(terminalModes.cursorVisible)) {
        showCursor(visible);
    }
    if (model.pendingBells > 0) {
        ringBell();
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
