// The terminal layer, put together from its parts: terminfo describes the terminal
// (termscreen sets its modes and takes them back), the painter (termpaint, given the
// terminal's strings by paintsetup) sends the cells of the screen model that changed,
// or the notice of a terminal too small for it (sizenotice), the key bytes are read
// here (terminput) and decoded once (termkeys, with the terminfo entry's key strings
// merged in) so that the key capture sees the raw sequences too, and every way out
// (normal end, signals, a stop) puts the terminal back the one way (termrestore).
#include "platform/terminal/terminal.h"

#include "platform/common/showntext.h"
#include "platform/keyboard.h"
#include "platform/posix/fdio.h"
#include "platform/screen.h"
#include "platform/terminal/kittyprobe.h"
#include "platform/terminal/paintsetup.h"
#include "platform/terminal/sizenotice.h"
#include "platform/terminal/termcaps.h"
#include "platform/terminal/termcapture.h"
#include "platform/terminal/terminput.h"
#include "platform/terminal/termkeys.h"
#include "platform/terminal/termpaint.h"
#include "platform/terminal/termrestore.h"
#include "platform/terminal/termscreen.h"
#include "platform/terminal/termtitle.h"
#include "platform/terminal/termwake.h"
#include "platform/terminal/textbehind.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bracketed paste, as xterm and those that follow it (tmux among them) offer it.
constexpr const char* PASTE_ON = "\x1b[?2004h";
constexpr const char* PASTE_OFF = "\x1b[?2004l";
// What Ctrl-C at the size notice ends the program with: that of an interrupt.
constexpr int EXIT_INTERRUPTED = 130;
constexpr char32_t CONTROL_C = 3;

struct TerminalState {
    // A UTF-8 terminal shows every glyph; any other gets the line-drawing set and ASCII.
    bool utf8 = false;

    // The model goes to the terminal through the painter, which sends only what changed.
    // Colours: 16 foreground colours on 8 backgrounds when the terminal has them, else 8
    // and bold for the bright half; no colours at all: reverse for a background.
    PaintTerminal paint{};
    PaintState painted = unknownPaintState();
    std::string paintBytes;
    uint64_t presentedChange = ~uint64_t{0};
    int presentedFirstRow = 0;
    bool tooSmall = false;
    bool noticeShown = false;  // the notice of a small terminal is up for its present size
    bool pasting = false;      // between the marks of a paste
};

TerminalState tty;

// Sends the painted bytes in one write, so that a slow link carries one packet.
void flushPaint() {
    writeAll(terminalModes.outFd, tty.paintBytes.data(), tty.paintBytes.size());
    tty.paintBytes.clear();
}

// Leaves the terminal in plain colours, for whatever writes next.
void paintPlainNow() {
    paintPlain(tty.painted, tty.paint, tty.paintBytes);
    flushPaint();
}

// The notice, painted as a screen of its own, in words wrapped at the window's width.
void showNotice(int rows, int columns) {
    static ScreenCell notice[SCREEN_ROWS][SCREEN_COLUMNS];
    layOutNotice(sizeNoticeText(rows, columns), columns, notice);
    tty.painted.valid = false;
    tty.paint.firstRow = 0;
    paintCells(tty.painted, notice, tty.paint, tty.paintBytes);
    flushPaint();
    tty.painted.valid = false;  // the model is painted anew when it fits again
}

void handleResize() {
    takeTerminalSize();
    tty.painted.valid = false;
    tty.noticeShown = false;
    tty.presentedChange = ~uint64_t{0};
}

// Ctrl-C at the notice: out without saving, as an interrupt would end the run; the
// backup goes with the restore actions while the user edits.
[[noreturn]] void leaveFromNotice() {
    terminalStop();
    std::_Exit(EXIT_INTERRUPTED);
}

bool pastedTextWanted(const TermKey& key) {
    return pastedTextAccepted() && key.type == TermKeyType::Character && key.character >= 0x20 && key.character != 0x7F;
}

// Takes a key out of a paste: the paste's marks and what it holds are dropped but the
// printable characters a line being read accepts. Answers whether key is one to give.
bool keyToGive(const TermKey& key) {
    if (key.type == TermKeyType::PasteStart || key.type == TermKeyType::PasteEnd) {
        tty.pasting = key.type == TermKeyType::PasteStart;
        return false;
    }
    if (tty.pasting) {
        return pastedTextWanted(key);
    }
    if (tty.tooSmall) {
        // The user cannot see what a key would act on; Ctrl-C is the way out.
        if (key.type == TermKeyType::Character && key.character == CONTROL_C) {
            leaveFromNotice();
        }
        return false;
    }
    return true;
}

bool nextTerminalKey(void* /*context*/, TermKey* key, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        presentScreen();
        if (takeInputKey(false, key)) {
            if (keyToGive(*key)) {
                return true;
            }
            continue;
        }
        // A partial sequence is complete after the escape delay, or it was a lone Escape.
        if (!waitForInput(terminalModes.inFd, nextInputWait(timeoutMs, deadline))) {
            if (inputPending() && takeInputKey(true, key) && keyToGive(*key)) {
                return true;
            }
            if (timeoutMs >= 0 && millisecondsLeft(deadline) == 0) {
                return false;
            }
        }
    }
}

// The key source: the next terminal key DOS has a code for, the others passed over.
DosKey readTerminalDosKey(void* /*context*/) {
    for (;;) {
        TermKey key{};
        readKeyPastLateKittyAnswers(TERMINAL_KEYS, &key, -1);
        if (isHeldKeyRepeat(heldKey(), key, std::chrono::steady_clock::now())) {
            continue;  // the key just captured, still held
        }
        if (key.hasDosKey) {
            return key.dos;
        }
    }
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
    // The terminfo entry is read once, here; a type that cannot place the cursor is
    // refused with the terminal as it was.
    if (!loadTerminalType()) {
        return 0;
    }
    const char* type = std::getenv("TERM");
    char shown[TERMINAL_TYPE_SHOWN];
    shownText(type != nullptr ? type : "", shown, sizeof shown);
    if (!paintable()) {
        std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" cannot place the cursor on the screen\n", shown);
        return 0;
    }
    if (const char* unsafe = unsafeParameterString()) {
        std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" has a %s that asks for text where a number goes\n",
                     shown, unsafe);
        return 0;
    }
    // The entry's key strings, for a terminal that sends other sequences than the usual.
    learnTerminfoKeys(capability);
    if (!openWakePipe()) {
        std::fprintf(stderr, "pelnocfg: cannot set up the terminal: %s\n", std::strerror(errno));
        return 0;
    }
    terminalModes.haveOriginalTermios = tcgetattr(terminalModes.inFd, &terminalModes.originalTermios) == 0;
    // Pastes marked: as the type's entry says (its BE and BD), or as xterm-likes do.
    const bool xtermLike = isXtermLike(std::getenv("TERM"), std::getenv("TMUX") != nullptr);
    std::string pasteOn = capabilityText("BE");
    std::string pasteOff = capabilityText("BD");
    if (pasteOn.empty() || pasteOff.empty()) {
        pasteOn = xtermLike ? PASTE_ON : "";
        pasteOff = xtermLike ? PASTE_OFF : "";
    }
    if (const char* tooLong = prepareRestoreSequences(pasteOff.c_str(), pasteOn.c_str())) {
        std::fprintf(stderr,
                     "pelnocfg: the terminal type \"%s\" has strings too long to put the terminal back with (%s)\n",
                     shown, tooLong);
        return 0;
    }
    takeTerminalSize();
    installSignalHandlers();
    terminalModes.active = true;
    setRawModes();
    // Asked once the terminal no longer echoes, so that a late answer is never shown,
    // and before anything else is written. Keys typed meanwhile are the first ones read.
    KittyTypeahead typed;
    detectKittyKeyboard(terminalModes.inFd, terminalModes.outFd, &typed);
    keepInput(typed.bytes, typed.length);
    // The full-screen mode, the keypad in application mode so that its keys come apart
    // from the digits and arrows they also type (for the key capture), and pastes marked.
    enterFullScreen();
    writeAll(terminalModes.outFd, pasteOn.data(), pasteOn.size());
    describePaint(terminalModes.outFd, tty.utf8, tty.paint);
    tty.painted = unknownPaintState();
    terminalModes.haveProgramTermios = tcgetattr(terminalModes.inFd, &terminalModes.programTermios) == 0;
    setKeySource(readTerminalDosKey, nullptr);
    return 1;
}

void terminalStop() {
    if (!terminalModes.active) {
        return;
    }
    presentScreen();
    paintPlainNow();
    restoreTerminal();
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
    const int rows = terminalRows();
    const int columns = terminalColumns();
    tty.paint.screenRows = rows;
    tty.paint.screenColumns = columns;
    if (rows < MIN_SHOWN_ROWS || columns < SCREEN_COLUMNS) {
        if (!tty.tooSmall || !tty.noticeShown) {
            showNotice(rows, columns);
        }
        tty.tooSmall = true;
        tty.noticeShown = true;
        return;
    }
    tty.tooSmall = false;
    const int firstRow = firstShownRow(model.cells, model.row - 1, rows);
    if (tty.painted.valid && tty.presentedChange == model.changeCount && tty.presentedFirstRow == firstRow &&
        model.pendingBells == 0) {
        return;
    }
    tty.paint.firstRow = firstRow;
    paintCells(tty.painted, model.cells, tty.paint, tty.paintBytes);
    tty.presentedChange = model.changeCount;
    tty.presentedFirstRow = firstRow;
    const int cursorRow = model.row - 1 - firstRow;
    const bool visible = (model.cursorShape & CURSOR_HIDDEN) == 0 && cursorRow >= 0 && cursorRow < rows;
    if (visible) {
        paintCursor(tty.painted, cursorRow, model.column - 1, tty.paint, tty.paintBytes);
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

const TermKeyReader TERMINAL_KEYS = {nextTerminalKey, nullptr};

int terminalInputFd() { return terminalModes.inFd; }
int terminalOutputFd() { return terminalModes.outFd; }

void showTitle(const char* path) {
    if (!terminalModes.active || !isXtermLike(std::getenv("TERM"), std::getenv("TMUX") != nullptr)) {
        return;
    }
    char directory[PATH_MAX];
    const char* here = getcwd(directory, sizeof directory);
    const std::string setting =
        titleSetting(titleForFile(path, here, tty.utf8), capabilityText("tsl"), capabilityText("fsl"));
    // Set only where it can be put back: the pop at the end, the push and setting again after a stop.
    if (addRestoreSequences(TITLE_POP, setting.c_str())) {
        writeAll(terminalModes.outFd, setting.data(), setting.size());
    }
}
