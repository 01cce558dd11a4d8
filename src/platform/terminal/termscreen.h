// The terminal's own modes, from the terminal type terminfo describes: the type loaded
// once at start, the line discipline in raw mode, the full-screen mode (the alternate
// screen where the type has one) with the keypad in application mode, the cursor, the
// bell and the terminal's size. The screen model itself is sent by the painter.
#pragma once

#include <cstddef>

// The room a message gives the terminal's type (TERM), shown as showntext.h shows it.
inline constexpr std::size_t TERMINAL_TYPE_SHOWN = 256;

// Loads the terminal type of TERM for standard output. False, with the reason on
// stderr, where terminfo does not know it; nothing is changed then.
bool loadTerminalType();

// Raw input without echo (Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals), and line
// feeds sent as they are, from the modes the terminal had.
void setRawModes();
// The full-screen mode, the keypad in application mode and the cursor hidden.
void enterFullScreen();

// The terminal's size as last taken.
int terminalRows();
int terminalColumns();
// Takes the size the terminal has now (at start and after a resize).
void takeTerminalSize();

// Shows or hides the terminal's cursor; the restore after a stop follows it.
void showCursor(bool visible);
void ringBell();
