#include "platform/posix/termrestore.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/fdio.h"
#include "platform/posix/termcaps.h"
#include "platform/posix/termwake.h"

TerminalModes terminalModes;

namespace {

constexpr int MAX_RESTORE_ACTIONS = 8;

struct RestoreAction {
    void (*restore)();
    void (*resume)();
};
RestoreAction restoreActions[MAX_RESTORE_ACTIONS] = {};

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
struct sigaction fileSizeActionBefore {};

void onDeadlySignal(int signalNumber) {
    const int savedErrno = errno;
    restoreTerminal();
    // The handler was reset to the default on entry: raising again ends the process
    // with the signal's own status (and core dump, for the fatal ones).
    errno = savedErrno;
    raise(signalNumber);
}

void writeQuietly(const char* bytes, std::size_t length) {
    if (length > 0) {
        writeAll(terminalModes.outFd, bytes, length);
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
    if (terminalModes.active) {
        for (int i = MAX_RESTORE_ACTIONS - 1; i >= 0; --i) {
            if (restoreActions[i].restore != nullptr && restoreActions[i].resume != nullptr) {
                restoreActions[i].restore();
            }
        }
        writeQuietly(terminalModes.bottomLine, static_cast<std::size_t>(terminalModes.bottomLineLength));
        writeQuietly(terminalModes.restoreSequence, terminalModes.restoreLength);
        if (terminalModes.haveOriginalTermios) {
            tcsetattr(terminalModes.inFd, TCSADRAIN, &terminalModes.originalTermios);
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
    if (terminalModes.active) {
        if (terminalModes.haveProgramTermios) {
            tcsetattr(terminalModes.inFd, TCSADRAIN, &terminalModes.programTermios);
        }
        writeQuietly(terminalModes.resumeSequence, terminalModes.resumeLength);
        if (!terminalModes.cursorVisible) {
            writeQuietly(terminalModes.cursorHidden, terminalModes.cursorHiddenLength);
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
    if (terminalModes.active) {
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

template <std::size_t N>
bool appendText(char (&sequence)[N], std::size_t& length, const std::string& value) {
    if (length + value.size() >= N) {
        return false;
    }
    std::memcpy(sequence + length, value.data(), value.size());
    length += value.size();
    return true;
}

template <std::size_t N>
void appendCapability(char (&sequence)[N], std::size_t& length, const char* name) {
    appendText(sequence, length, capabilityText(name));
}

void runRestoreActions() {
    for (int i = MAX_RESTORE_ACTIONS - 1; i >= 0; --i) {
        const RestoreAction action = restoreActions[i];
        if (action.restore != nullptr) {
            restoreActions[i] = RestoreAction{};
            action.restore();
        }
    }
}

}  // namespace

// Only async-signal-safe calls: the modes the program set are taken back by writing the
// prepared sequence and restoring the terminal's original settings.
void restoreTerminal() {
    runRestoreActions();
    if (terminalModes.active) {
        writeQuietly(terminalModes.bottomLine, static_cast<std::size_t>(terminalModes.bottomLineLength));
        writeQuietly(terminalModes.restoreSequence, terminalModes.restoreLength);
        if (terminalModes.haveOriginalTermios) {
            tcsetattr(terminalModes.inFd, TCSAFLUSH, &terminalModes.originalTermios);
        }
        terminalModes.active = false;
    }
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

void prepareRestoreSequences(const char* pasteOff, const char* pasteOn) {
    terminalModes.restoreLength = 0;
    appendText(terminalModes.restoreSequence, terminalModes.restoreLength, pasteOff);
    appendCapability(terminalModes.restoreSequence, terminalModes.restoreLength, "sgr0");
    appendCapability(terminalModes.restoreSequence, terminalModes.restoreLength, "cnorm");
    appendCapability(terminalModes.restoreSequence, terminalModes.restoreLength, "rmkx");
    appendCapability(terminalModes.restoreSequence, terminalModes.restoreLength, "rmcup");
    terminalModes.resumeLength = 0;
    appendCapability(terminalModes.resumeSequence, terminalModes.resumeLength, "smcup");
    appendCapability(terminalModes.resumeSequence, terminalModes.resumeLength, "smkx");
    appendText(terminalModes.resumeSequence, terminalModes.resumeLength, pasteOn);
    terminalModes.cursorHiddenLength = 0;
    appendCapability(terminalModes.cursorHidden, terminalModes.cursorHiddenLength, "civis");
}

bool addRestoreSequences(const char* restore, const char* resume) {
    const std::size_t restoreLength = terminalModes.restoreLength;
    const std::size_t resumeLength = terminalModes.resumeLength;
    if (std::strlen(restore) + restoreLength >= sizeof terminalModes.restoreSequence ||
        std::strlen(resume) + resumeLength >= sizeof terminalModes.resumeSequence) {
        return false;
    }
    // Each length grows only once its bytes are in place: a handler sees the old sequence or the new.
    appendText(terminalModes.resumeSequence, terminalModes.resumeLength, resume);
    appendText(terminalModes.restoreSequence, terminalModes.restoreLength, restore);
    return true;
}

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
