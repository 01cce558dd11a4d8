// Curses' part of the terminal: it reads the terminal type (once, at start), sets the
// terminal's modes up and takes them back, and shows the notice of a terminal too small
// for the screen. The screen model itself never goes through curses: the painter sends
// it, and curses is told where it must forget what it believes the terminal shows.
#pragma once

// Starts curses on standard output and input. False, with the reason on stderr, where
// it cannot (a terminal type terminfo does not know); nothing is changed then.
bool startCurses();
// Gives a start up while curses has written nothing yet.
void dropCurses();

// Raw input without echo: Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals.
void setCursesInput();
// The rest of the modes, the cursor hidden; curses writes nothing yet.
void setCursesOutput();
// Sends what curses has buffered so far (the switch to the full-screen mode).
void flushCurses();
// Ends curses with the cursor on the bottom line, the modes it set taken back.
void endCurses();

// The terminal's size as curses last took it.
int cursesRows();
int cursesColumns();
// Takes the size the terminal has now (after a resize), and forgets what it showed.
void resizeCurses(int outFd);

// Blanks the screen and shows why the editor is not: the terminal is too small.
void showSizeNotice();
// Shows or hides the terminal's cursor; the restore after a stop follows it.
void showCursor(bool visible);
void ringBell();
