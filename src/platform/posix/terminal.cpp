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
#include "platform/posix/termpaint.h"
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

constexpr int ESCAPE_DELAY_MS = 25;
constexpr std::size_t INPUT_BUFFER_SIZE = 512;
constexpr int MAX_RESTORE_ACTIONS = 8;

struct TerminalState {
    bool active = false;
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    SCREEN* curses = nullptr;
    termios originalTermios{};
    bool haveOriginalTermios = false;
    termios programTermios{};  // the modes the program runs in, set again after a stop
    bool haveProgramTermios = false;
    // What puts the terminal's modes back, and what sets them again after a stop (but
    // the cursor), ready for a signal handler to write.
    char restoreSequence[128] = {};
    std::size_t restoreLength = 0;
    char resumeSequence[128] = {};
    std::size_t resumeLength = 0;
    char cursorHidden[32] = {};
    std::size_t cursorHiddenLength = 0;

    // A UTF-8 terminal shows every glyph; any other gets the line-drawing set and ASCII.
    bool utf8 = false;

    // The model goes to the terminal through the painter, which sends only what changed
    // (curses itself only sets the terminal up, and shows the notice of a small one).
    // Colours: 16 foreground colours on 8 backgrounds when the terminal has them, else 8
    // and bold for the bright half; no colours at all: reverse for a background.
    PaintTerminal paint{};
    PaintState painted = unknownPaintState();
    std::string paintBytes;
    // Set before the cursor is shown or hidden, so that a stop meanwhile brings it back
    // as it is about to be.
    volatile sig_atomic_t cursorVisible = false;
    uint64_t presentedChange = ~uint64_t{0};
    bool tooSmall = false;
    bool noticeShown = false;  // the notice of a small terminal is up for its present size

    uint8_t input[INPUT_BUFFER_SIZE] = {};
    std::size_t inputLength = 0;
};

TerminalState tty;

struct RestoreAction {
    void (*restore)();
    void (*resume)();
};
RestoreAction restoreActions[MAX_RESTORE_ACTIONS] = {};

constexpr int terminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
struct sigaction fileSizeActionBefore {};

void runRestoreActions() {
    for (int i = MAX_RESTORE_ACTIONS - 1; i >= 0; --i) {
        const RestoreAction action = restoreActions[i];
        if (action.restore != nullptr) {
            restoreActions[i] = RestoreAction{};
            action.restore();
        }
    }
}

// Only async-signal-safe calls: the modes the program set are taken back by writing the
// prepared sequence and restoring the terminal's original settings.
void emergencyRestore() {
    runRestoreActions();
    if (tty.active) {
        if (tty.restoreLength > 0) {
            ssize_t ignored = write(tty.outFd, tty.restoreSequence, tty.restoreLength);
            (void)ignored;
        }
        if (tty.haveOriginalTermios) {
            tcsetattr(tty.inFd, TCSAFLUSH, &tty.originalTermios);
        }
        tty.active = false;
    }
}

void onDeadlySignal(int signalNumber) {
    const int savedErrno = errno;
    emergencyRestore();
    // The handler was reset to the default on entry: raising again ends the process
    // with the signal's own status (and core dump, for the fatal ones).
    errno = savedErrno;
    raise(signalNumber);
}

void writeQuietly(const char* bytes, std::size_t length) {
    if (length > 0) {
        ssize_t ignored = write(tty.outFd, bytes, length);
        (void)ignored;
    }
}

void onResize(int /*signalNumber*/) {
    const int savedErrno = errno;
    requestRepaint();
    errno = savedErrno;
}

void installStopHandler();

// A stop (SIGTSTP from outside: Ctrl-Z is a key): the terminal is put back as for an
// exit, the actions that can be resumed staying registered (the others are for the
// end only), and the process stops. When it is continued, the program's modes are set
// again and the whole screen is painted anew.
void onStop(int /*signalNumber*/) {
    const int savedErrno = errno;
    if (tty.active) {
        for (int i = MAX_RESTORE_ACTIONS - 1; i >= 0; --i) {
            if (restoreActions[i].restore != nullptr && restoreActions[i].resume != nullptr) {
                restoreActions[i].restore();
            }
        }
        writeQuietly(tty.restoreSequence, tty.restoreLength);
        if (tty.haveOriginalTermios) {
            tcsetattr(tty.inFd, TCSADRAIN, &tty.originalTermios);
        }
    }
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigset_t previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, &previous);
    raise(SIGTSTP);  // stops here until continued (at once in an orphaned process group)
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    installStopHandler();
    if (tty.active) {
        if (tty.haveProgramTermios) {
            tcsetattr(tty.inFd, TCSADRAIN, &tty.programTermios);
        }
        writeQuietly(tty.resumeSequence, tty.resumeLength);
        if (!tty.cursorVisible) {
            writeQuietly(tty.cursorHidden, tty.cursorHiddenLength);
        }
        for (const RestoreAction& action : restoreActions) {
            if (action.restore != nullptr && action.resume != nullptr) {
                action.resume();
            }
        }
        requestRepaint();
    }
    errno = savedErrno;
}

// Also after a stop that could not be caught (SIGSTOP): the screen may have been drawn over.
void onContinue(int /*signalNumber*/) {
    const int savedErrno = errno;
    if (tty.active) {
        requestRepaint();
    }
    errno = savedErrno;
}

void installStopHandler() {
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    for (int signalNumber : terminationSignals) {
        sigaddset(&stop.sa_mask, signalNumber);  // the terminal is set up again before they act
    }
    stop.sa_handler = onStop;
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
}

void installSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onDeadlySignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signalNumber : terminationSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    for (int signalNumber : fatalSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);
    // A write past the file-size limit fails with EFBIG and takes the ordinary failure
    // path of the reader or the writer, instead of killing the program mid-write.
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &fileSizeActionBefore);
    resize.sa_handler = onContinue;
    sigaction(SIGCONT, &resize, nullptr);
    installStopHandler();
}

void restoreDefaultSignalHandlers() {
    for (int signalNumber : terminationSignals) {
        signal(signalNumber, SIG_DFL);
    }
    for (int signalNumber : fatalSignals) {
        signal(signalNumber, SIG_DFL);
    }
    signal(SIGWINCH, SIG_DFL);
    sigaction(SIGXFSZ, &fileSizeActionBefore, nullptr);
    signal(SIGCONT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
}

// Sends the painted bytes in one write, so that a slow link carries one packet.
void flushPaint() {
    writeAll(tty.outFd, tty.paintBytes.data(), tty.paintBytes.size());
    tty.paintBytes.clear();
}

template <std::size_t N>
void appendCapability(char (&sequence)[N], std::size_t& length, const char* name) {
    const std::string value = capabilityText(name);
    if (length + value.size() < N) {
        std::memcpy(sequence + length, value.data(), value.size());
        length += value.size();
    }
}

void prepareSignalSequences() {
    tty.restoreLength = 0;
    appendCapability(tty.restoreSequence, tty.restoreLength, "sgr0");
    appendCapability(tty.restoreSequence, tty.restoreLength, "cnorm");
    appendCapability(tty.restoreSequence, tty.restoreLength, "rmkx");
    appendCapability(tty.restoreSequence, tty.restoreLength, "rmcup");
    tty.resumeLength = 0;
    appendCapability(tty.resumeSequence, tty.resumeLength, "smcup");
    appendCapability(tty.resumeSequence, tty.resumeLength, "smkx");
    tty.cursorHiddenLength = 0;
    appendCapability(tty.cursorHidden, tty.cursorHiddenLength, "civis");
}

// Once curses has set the terminal up.
void setupPaint() {
    describePaint(tty.outFd, tty.utf8, tty.paint);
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
    tty.cursorVisible = false;
    curs_set(0);
    refresh();
}

void handleResize() {
    winsize size{};
    if (ioctl(tty.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    tty.painted.valid = false;
    tty.noticeShown = false;
    tty.presentedChange = ~uint64_t{0};
    clearok(curscr, TRUE);
}

// Waits for input bytes (or a resize). Answers false when the time ran out.
bool waitForInput(int timeoutMs) {
    pollfd fds[2] = {{tty.inFd, POLLIN, 0}, {wakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready <= 0) {
        return ready < 0 && errno == EINTR;
    }
    if ((fds[1].revents & POLLIN) != 0) {
        drainWakePipe();
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && tty.inputLength < INPUT_BUFFER_SIZE) {
        const ssize_t count = read(tty.inFd, tty.input + tty.inputLength, INPUT_BUFFER_SIZE - tty.inputLength);
        if (count > 0) {
            tty.inputLength += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone (hang-up): nobody can answer any more.
            emergencyRestore();
            _exit(1);
        }
    }
    return true;
}

bool takeDecodedKey(bool final, TermKey* key) {
    const std::size_t used = decodeTermKey(tty.input, tty.inputLength, final, key);
    if (used == 0) {
        return false;
    }
    std::memmove(tty.input, tty.input + used, tty.inputLength - used);
    tty.inputLength -= used;
    return true;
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
    tty.haveOriginalTermios = tcgetattr(tty.inFd, &tty.originalTermios) == 0;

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
        if (tty.haveOriginalTermios) {
            tcsetattr(tty.inFd, TCSANOW, &tty.originalTermios);
        }
        restoreDefaultSignalHandlers();
        const char* type = std::getenv("TERM");
        std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" cannot place the cursor on the screen\n",
                     type != nullptr ? type : "");
        return 0;
    }
    prepareSignalSequences();
    tty.active = true;
    raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
    noecho();
    // Asked once the terminal no longer echoes, so that a late answer is never shown,
    // and before curses writes anything.
    detectKittyKeyboard(tty.inFd, tty.outFd);
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // key sequences are decoded here, not by curses (the keypad mode is set below)
    typeahead(-1);          // never cut a screen update short because a key is waiting
    leaveok(stdscr, TRUE);  // curses never shows the model: its cursor stays where it is
    tty.cursorVisible = false;
    curs_set(0);
    setupPaint();
    // Out with what curses has buffered so far (the switch to the full-screen mode),
    // before the painter writes anything.
    refresh();
    // The keypad in application mode, so that its keys come apart from the digits and
    // arrows they also type, for the key capture.
    const std::string keypadOn = capabilityText("smkx");
    writeAll(tty.outFd, keypadOn.data(), keypadOn.size());
    tty.haveProgramTermios = tcgetattr(tty.inFd, &tty.programTermios) == 0;
    setKeySource(readTerminalDosKey);
    return 1;
}

void terminalStop() {
    if (!tty.active) {
        return;
    }
    runRestoreActions();
    presentScreen();
    paintPlainNow();
    const std::string keypadOff = capabilityText("rmkx");
    writeAll(tty.outFd, keypadOff.data(), keypadOff.size());
    // Curses does not know where the painter left the cursor: from an unknown place, it
    // goes to the bottom line with an absolute move, which endwin then leaves alone.
    mvcur(-1, -1, LINES - 1, 0);
    endwin();
    if (tty.curses != nullptr) {
        delscreen(tty.curses);
        tty.curses = nullptr;
    }
    if (tty.haveOriginalTermios) {
        tcsetattr(tty.inFd, TCSAFLUSH, &tty.originalTermios);
    }
    tty.active = false;
    restoreDefaultSignalHandlers();
    writeScreenTextBehind(tty.utf8);
}

void presentScreen() {
    if (!tty.active) {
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
    if (visible != static_cast<bool>(tty.cursorVisible)) {
        tty.cursorVisible = visible;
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
        if (takeDecodedKey(false, key)) {
            if (tty.tooSmall) {
                continue;
            }
            return true;
        }
        // A partial sequence is complete after the escape delay, or it was a lone Escape.
        int wait = tty.inputLength > 0 ? ESCAPE_DELAY_MS : -1;
        if (timeoutMs >= 0) {
            const int left = millisecondsLeft(deadline);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        if (!waitForInput(wait)) {
            if (tty.inputLength > 0 && takeDecodedKey(true, key) && !tty.tooSmall) {
                return true;
            }
            if (timeoutMs >= 0 && millisecondsLeft(deadline) == 0) {
                return false;
            }
        }
    }
}

int terminalInputFd() { return tty.inFd; }
int terminalOutputFd() { return tty.outFd; }

int registerTerminalRestore(void (*restore)(), void (*resume)()) {
    for (int i = 0; i < MAX_RESTORE_ACTIONS; ++i) {
        if (restoreActions[i].restore == nullptr) {
            restoreActions[i] = RestoreAction{restore, resume};
            return i;
        }
    }
    return -1;
}

void unregisterTerminalRestore(int id) {
    if (id >= 0 && id < MAX_RESTORE_ACTIONS) {
        restoreActions[id] = RestoreAction{};
    }
}
