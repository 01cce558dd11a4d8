// Putting the terminal back on every way out: the normal end, the termination and fatal
// signals, a hang-up of the terminal; and for a stop (SIGTSTP) until the process is
// continued. The exit actions other parts register (exitactions.h) run first, the
// latest first. A handler may run at any moment, so what it needs is prepared at
// start in one record and it makes only async-signal-safe calls.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

// What the handlers put back, and set again after a stop.
struct TerminalModes {
    bool active = false;  // the terminal is taken over: there is something to put back
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    termios originalTermios{};
    bool haveOriginalTermios = false;
    termios programTermios{};  // the modes the program runs in, set again after a stop
    bool haveProgramTermios = false;
    // What puts the terminal's modes back, and what sets them again after a stop (but
    // the cursor), ready for a handler to write. Room for the longest strings a
    // terminfo entry holds (4,096 bytes for a whole entry in its usual format), twice.
    char restoreSequence[8192] = {};
    std::size_t restoreLength = 0;
    char resumeSequence[8192] = {};
    std::size_t resumeLength = 0;
    char cursorHidden[256] = {};
    std::size_t cursorHiddenLength = 0;
    // The move to the start of the bottom line, written first, for the terminal's
    // present size; its length is set last.
    char bottomLine[256] = {};
    volatile sig_atomic_t bottomLineLength = 0;
    // Set before the cursor is shown or hidden, so that a stop meanwhile brings it back
    // as it is about to be.
    volatile sig_atomic_t cursorVisible = false;
};

extern TerminalModes terminalModes;

// The restore and resume sequences, from the terminal type terminfo has loaded: what
// enterFullScreen set, and bracketed paste off and on ("" where the terminal has none).
// Answers nullptr, or the name of the first string that does not fit the room the
// handlers have (the sequences are then not to be used: the terminal could not be put
// back whole).
const char* prepareRestoreSequences(const char* pasteOff, const char* pasteOn);
// A mode set after the start, put back by the restore sequence and set again after a
// stop: the title while the editor runs. False where the sequences do not fit.
bool addRestoreSequences(const char* restore, const char* resume);

// The handlers of termination, fatal (exitactions.h), resize, continue and stop signals.
void installSignalHandlers();
void restoreDefaultSignalHandlers();

// The one way the terminal is put back, at the end and from a signal handler: the
// exit actions once each (the latest first), then the terminal's modes;
// async-signal-safe.
void restoreTerminal();
