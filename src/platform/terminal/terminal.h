// The real terminal: the screen model is painted onto it, the key bytes are read from the
// terminal directly and decoded here, and every way out puts the terminal back.
#pragma once

#include "platform/terminal/termkeys.h"

// Takes over the terminal. On failure (not a terminal, a terminal type that terminfo
// does not know or that cannot place the cursor) it writes one line on stderr saying
// why and answers 0; nothing is changed then.
int terminalStart();
// Puts the terminal back as it was found, then writes the text of the screen model
// onto it so that the run's console output stays visible. Safe to call more than once.
void terminalStop();
// Shows the screen model now (it is shown anyway whenever a key is awaited).
void presentScreen();

// The keys of the terminal: each read presents the screen and waits for the next key
// (a resize meanwhile redraws). Keys that come while the terminal is too small for the
// screen are dropped, but Ctrl-C, which ends the program there without saving. A paste
// (where the terminal marks one) gives only its printable characters, and only while
// pasted text is accepted.
extern const TermKeyReader TERMINAL_KEYS;
// The terminal's file descriptors, for the key capture's own reading and writing.
int terminalInputFd();
int terminalOutputFd();

// Shows "pelnocfg - " and path in the window title while the terminal is taken over,
// where the terminal has a title that can be put back.
void showTitle(const char* path);
