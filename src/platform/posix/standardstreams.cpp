#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/commandline.h"

// The arguments of a POSIX program are its bytes, as given.
void takeProgramArguments(int* /*argc*/, char*** /*argv*/) {}

const bool SLASH_OPTIONS = false;
const char* const COMMAND_NAME = "pelnocfg";

namespace {

// The whole text, through short writes and interruptions; a closed pipe ends it.
void writeAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void writeStandardOutput(const char* text) { writeAll(STDOUT_FILENO, text); }
void writeStandardError(const char* text) { writeAll(STDERR_FILENO, text); }
