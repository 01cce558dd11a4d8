// The standard streams on Windows, through the C runtime's text streams, which end a
// line with CR LF: a console, a pipe or a redirected file alike.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/commandline.h"

const bool SLASH_OPTIONS = true;
const char* const COMMAND_NAME = "pelnocfg";

const char* const HELP_PLACES =
    "             C:\\data\\pelno\\pelno.ini, then pelno.ini in the current\n"
    "             directory, then the device's card: \\DATA\\PELNO\\PELNO.INI\n"
    "             on any drive letter\n";
const char* const HELP_MANUAL = "The manual: README.txt, beside pelnocfg.exe\n";

namespace {

int lastWriteError = 0;

bool writeStream(std::FILE* stream, const char* text) {
    const bool written = std::fputs(text, stream) >= 0;
    const bool flushed = std::fflush(stream) == 0;
    if (!written || !flushed) {
        lastWriteError = errno;
        return false;
    }
    return true;
}

}  // namespace

bool writeStandardOutput(const char* text) { return writeStream(stdout, text); }
bool writeStandardError(const char* text) { return writeStream(stderr, text); }

bool writeStandardBytes(const char* bytes, std::size_t length) {
    std::fflush(stdout);
    const int mode = _setmode(_fileno(stdout), _O_BINARY);
    const bool written = std::fwrite(bytes, 1, length, stdout) == length;
    const bool flushed = std::fflush(stdout) == 0;
    if (!written || !flushed) {
        lastWriteError = errno;
    }
    if (mode != -1) {
        _setmode(_fileno(stdout), mode);
    }
    return written && flushed;
}

const char* standardStreamError() { return std::strerror(lastWriteError); }
