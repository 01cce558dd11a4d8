// Which parameterised strings the painter formats: those that ask for numbers only.
#include "platform/terminal/termformat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/terminal/paintsetup.h"

// After the project's headers: term.h defines a macro for every capability name.
#include <term.h>

namespace {

TEST(TermFormat, StringParametersAreRefusedAndEveryNumberOperationTaken) {
    const struct {
        const char* format;
        bool numbersOnly;
    } cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", true},                                                // xterm's cup
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", true},  // xterm's setaf
        {"\x1b=%p1%' '%+%c%p2%' '%+%c", true},                                        // vt52-like cup
        {"%p1%:-3d%p2%#x% d%5.2o%X%Pa%ga%PZ%gZ%{}%A%O%!%~%l", false},                 // %l: a length of a string
        {"%p1%:-3d%p2%#x% d%5.2o%X%Pa%ga%PZ%gZ%{12}%A%O%!%~%m%/%*%&%|%^%=%>%<%%", true},
        {"\x1b[%p1%s;%p2%sH", false},
        {"\x1b[%p1%:-10s", false},
        {"\x1b[%p1%10.3s", false},
        {"%p0%d", false},  // no parameter 0
        {"%p1%Q", false},  // no such operation
        {"%{12", false},   // cut short
        {"%'a", false},
        {"%P1", false},  // no such variable
        {"%", false},
        {"plain text", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takesNumbersOnly(c.format), c.numbersOnly) << c.format;
    }
}

// No terminal type of the system's database is refused for its strings.
TEST(TermFormat, TheSystemsTerminalTypesAreUsable) {
    for (const char* type : {"xterm", "xterm-256color", "screen", "screen-256color", "tmux", "tmux-256color", "linux",
                             "vt100", "vt220", "rxvt", "ansi", "xterm-kitty", "putty", "konsole", "cons25"}) {
        int error = 0;
        TERMINAL* previous = cur_term;
        if (setupterm(type, STDOUT_FILENO, &error) != 0) {
            continue;  // not installed here
        }
        if (previous != nullptr && previous != cur_term) {
            del_curterm(previous);
        }
        EXPECT_EQ(unsafeParameterString(), nullptr) << type;
    }
}

}  // namespace
