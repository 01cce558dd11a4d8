#include "platform/terminal/termrestore.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/exitactions.h"
#include "platform/posix/fdio.h"
#include "platform/terminal/termcaps.h"
#include "platform/terminal/termwake.h"

TerminalModes terminalModes;

namespace {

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
        runStopActions();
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
        runResumeActions();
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
bool appendCapability(char (&sequence)[N], std::size_t& length, const char* name) {
    return appendText(sequence, length, capabilityText(name));
}

}  // namespace

// Only async-signal-safe calls: the modes the program set are taken back by writing the
// prepared sequence and restoring the terminal's original settings.
void restoreTerminal() {
    runExitActions();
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
    installExitHandlers(restoreTerminal);
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);
    resize.sa_handler = onContinue;
    sigaction(SIGCONT, &resize, nullptr);
    installStopHandler();
}

void restoreDefaultSignalHandlers() {
    restoreDefaultExitHandlers();
    signal(SIGWINCH, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
}

const char* prepareRestoreSequences(const char* pasteOff, const char* pasteOn) {
    const char* tooLong = nullptr;
    const auto note = [&tooLong](bool fits, const char* name) {
        if (!fits && tooLong == nullptr) {
            tooLong = name;
        }
    };
    terminalModes.restoreLength = 0;
    note(appendText(terminalModes.restoreSequence, terminalModes.restoreLength, pasteOff), "BD");
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        note(appendCapability(terminalModes.restoreSequence, terminalModes.restoreLength, name), name);
    }
    terminalModes.resumeLength = 0;
    for (const char* name : {"smcup", "smkx"}) {
        note(appendCapability(terminalModes.resumeSequence, terminalModes.resumeLength, name), name);
    }
    note(appendText(terminalModes.resumeSequence, terminalModes.resumeLength, pasteOn), "BE");
    terminalModes.cursorHiddenLength = 0;
    note(appendCapability(terminalModes.cursorHidden, terminalModes.cursorHiddenLength, "civis"), "civis");
    return tooLong;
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
