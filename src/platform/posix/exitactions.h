// What every way out of a POSIX program runs: the normal end, the termination and fatal
// signals, a hang-up. Other parts register actions (a file to delete, a keyboard mode to
// take back, the console's own modes), which run the latest first. A handler may run at
// any moment, so an action makes only async-signal-safe calls.
#pragma once

#include <signal.h>

// The signals that end the program after the exit actions. Holding them off
// (holdTerminationSignals) holds these same ones, and the stop signal too.
inline constexpr int terminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};

// Registers an action run on the way out; later entries run first. An action with a
// resume undoes a mode that a stop (SIGTSTP) must take back too: runStopActions runs it
// before the process stops, and runResumeActions sets the mode again when the process
// is continued. Answers an id for unregisterExitAction, -1 when the table is full.
int registerExitAction(void (*restore)(), void (*resume)() = nullptr);
void unregisterExitAction(int id);

// Each registered action once, the latest first; async-signal-safe.
void runExitActions();
// The actions that have a resume, the latest first; they stay registered.
void runStopActions();
// Their resumes, the earliest first.
void runResumeActions();

// The handlers of the termination and fatal signals: each calls restore (which runs the
// exit actions and puts the console back), then ends the process with the signal's own
// status. A write past the file-size limit fails with EFBIG instead of killing the
// program (SIGXFSZ is ignored meanwhile).
void installExitHandlers(void (*restore)());
void restoreDefaultExitHandlers();
