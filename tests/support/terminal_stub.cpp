// Stand-ins for the terminal layer until it is in the tree, so that tests of code that
// refers to it can link. Weak: the real definitions take over as soon as they exist.
// Delete this file when src/platform/terminal.cpp lands. None of the tests calls these.
#include <cstdlib>

#include "platform/terminal.h"

[[gnu::weak]] void presentScreen() { std::abort(); }
[[gnu::weak]] bool readTerminalKey(TermKey*, int) { std::abort(); }
[[gnu::weak]] int terminalInputFd() { std::abort(); }
[[gnu::weak]] int terminalOutputFd() { std::abort(); }
[[gnu::weak]] int registerTerminalRestore(void (*)()) { std::abort(); }
[[gnu::weak]] void unregisterTerminalRestore(int) { std::abort(); }
