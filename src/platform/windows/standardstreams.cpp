// The standard streams on Windows, through the C runtime's text streams, which end a
// line with CR LF: a console, a pipe or a redirected file alike.
#include <cstdio>

#include "platform/commandline.h"

const bool SLASH_OPTIONS = true;
const char* const COMMAND_NAME = "pelnocfg";

void writeStandardOutput(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void writeStandardError(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
