#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/commandline.h"

// The arguments of a POSIX program are its bytes, as given.
void takeProgramArguments(int* /*argc*/, char*** /*argv*/) {}

const bool SLASH_OPTIONS = false;
const char* const COMMAND_NAME = "pelnocfg";

namespace {

int lastWriteError = 0;

// The whole text, through short writes and interruptions; a closed pipe ends it.
bool writeAll(int fd, const char* text, std::size_t left) {
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            lastWriteError = errno;
            return false;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

const char* const HELP_PLACES =
    "             pelno.ini in the current directory, then the device's card:\n"
    "             DATA/PELNO/PELNO.INI (any letter case) on a medium mounted\n"
    "             under /media/$USER, /run/media/$USER or /media\n";
const char* const HELP_MANUAL = "The manual: man pelnocfg\n";

bool writeStandardOutput(const char* text) { return writeAll(STDOUT_FILENO, text, std::strlen(text)); }
bool writeStandardError(const char* text) { return writeAll(STDERR_FILENO, text, std::strlen(text)); }
bool writeStandardBytes(const char* bytes, std::size_t length) { return writeAll(STDOUT_FILENO, bytes, length); }
const char* standardStreamError() { return std::strerror(lastWriteError); }
