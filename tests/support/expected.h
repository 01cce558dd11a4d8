// The one set of expected texts and screens (tests/support/expected/), read by every
// harness: the unit tests, tmux, kitty, the VM console, wine and DOSBox
// (tests/dos/dos_e2e.py reads the same files).
#pragma once

#include <string>
#include <string_view>

// The text named in texts.txt, valid while the program runs. A name that is not there
// ends the test program with a message: no test can go on without its expectation.
const char* expectedText(std::string_view name);
// The same with its "{}" replaced by word.
std::string expectedText(std::string_view name, std::string_view word);
// A whole file of the set: a screen or a run of console lines, "\n" after each line.
std::string expectedFile(std::string_view fileName);
