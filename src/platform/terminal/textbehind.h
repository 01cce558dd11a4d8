// The text of the screen left on the terminal at exit: the full-screen mode has taken
// the screen back by then, so what the run printed (its messages, the last screen) is
// written again as plain lines where the shell continues.
#pragma once

#include <string>

// The screen model's rows as lines, each without its trailing blanks, up to the last
// row that holds anything; glyphs as UTF-8 or, on another terminal, ASCII stand-ins.
std::string screenTextBehind(bool utf8);

// Writes that text on standard output, after the terminal has been put back.
void writeScreenTextBehind(bool utf8);
