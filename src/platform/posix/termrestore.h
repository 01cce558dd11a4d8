// Putting the terminal back on every way out: the normal end, the termination and fatal
// signals, a hang-up of the terminal; and for a stop (SIGTSTP) until the process is
// continued. The actions other parts register (registerTerminalRestore) run first,
// the latest first. A handler may run at any moment, so what it needs is prepared at
// start in one record and it makes only async-signal-safe calls.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

// The signals that end the program after the terminal is put back. Holding them off
// (holdTerminationSignals) holds these same ones, and the stop signal too.
inline constexpr int terminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};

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
    // the cursor), ready for a handler to write.
    char restoreSequence[128] = {};
    std::size_t restoreLength = 0;
    char resumeSequence[128] = {};
    std::size_t resumeLength = 0;
    char cursorHidden[32] = {};
    std::size_t cursorHiddenLength = 0;
    // Set before the cursor is shown or hidden, so that a stop meanwhile brings it back
    // as it is about to be.
    volatile sig_atomic_t cursorVisible = false;
};

extern TerminalModes terminalModes;

// The restore and resume sequences, from the terminal type terminfo has loaded.
void prepareRestoreSequences();

// The handlers of termination, fatal, resize, continue and stop signals; set before
// curses starts, which leaves alone the signals that already have one.
void installSignalHandlers();
void restoreDefaultSignalHandlers();

// Runs the registered actions once each, the latest first.
void runRestoreActions();
// The actions, then the terminal's modes put back; async-signal-safe.
void emergencyRestore();
