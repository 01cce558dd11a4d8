// The window title of terminals that keep a stack of titles (xterm and those that follow
// it, tmux): the title is pushed, set, and popped again at the end, so that the one the
// user had comes back. Elsewhere (the Linux console, screen, a serial line) no title is
// set, for there would be no way to put the old one back. Pure code.
#pragma once

#include <string>

inline constexpr const char* TITLE_PUSH = "\x1b[22;0t";
inline constexpr const char* TITLE_POP = "\x1b[23;0t";

// Whether a terminal of this type keeps a title stack; insideTmux: TMUX is set, so that a
// tmux type names tmux itself.
bool isXtermLike(const char* type, bool insideTmux);

// The title text for a file: "pelnocfg - " and its full path (a relative path taken from
// directory), every control character dropped (in a UTF-8 text also the C1 controls'
// encodings; elsewhere the bytes 0x80 to 0x9F), so that a file name never reaches the
// terminal as a control sequence.
std::string titleForFile(const char* path, const char* directory, bool utf8);

// What sets the title: the push, the start of the title (terminfo's tsl, or xterm's
// OSC 2 where the type has none), the text, its end (fsl, or BEL).
std::string titleSetting(const std::string& title, const std::string& start, const std::string& end);
