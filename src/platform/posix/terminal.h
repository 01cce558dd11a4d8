// The real terminal: the screen model is painted onto it, the key bytes are read from the
// terminal directly and decoded here, and every way out puts the terminal back.
#pragma once

#include "platform/posix/termkeys.h"

// Takes over the terminal. On failure (not a terminal, a terminal type that terminfo
// does not know or that cannot place the cursor) it writes one line on stderr saying
// why and answers 0; nothing is changed then.
int terminalStart();
// Puts the terminal back as it was found, then writes the text of the screen model
// onto it so that the run's console output stays visible. Safe to call more than once.
void terminalStop();
// Shows the screen model now (it is shown anyway whenever a key is awaited).
void presentScreen();

// Presents the screen and waits for the next terminal key; a resize meanwhile redraws.
// Keys that come while the terminal is too small for the screen are dropped.
// timeoutMs < 0 waits for ever. Answers false when the time ran out.
bool readTerminalKey(TermKey* key, int timeoutMs);
// readTerminalKey, for what reads from any source of keys.
inline constexpr TermKeyReader TERMINAL_KEYS = {
    [](void* /*context*/, TermKey* key, int timeoutMs) { return readTerminalKey(key, timeoutMs); }, nullptr};
// The terminal's file descriptors, for the key capture's own reading and writing.
int terminalInputFd();
int terminalOutputFd();

// Actions run when the terminal is put back, from terminalStop and from the handlers
// of termination and fatal signals; they must be async-signal-safe. Later entries run
// first. An action with a resume undoes a mode that a stop (SIGTSTP) must take back
// too: it runs before the process stops, and resume sets the mode again when the
// process is continued. Answers an id for unregisterTerminalRestore.
int registerTerminalRestore(void (*restore)(), void (*resume)() = nullptr);
void unregisterTerminalRestore(int id);

// What the painter is given on a terminal of this type (its strings as they are sent,
// padding resolved) with output to outFd in that file's present line discipline; false
// for a type that terminfo does not know or that the painter cannot drive. Loads the
// type into terminfo; for tests, not while the terminal is taken over.
struct PaintTerminal;
bool paintTerminalForType(const char* type, int outFd, bool utf8, PaintTerminal* paint);
