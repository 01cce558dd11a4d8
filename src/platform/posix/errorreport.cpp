/*
 * Prints a message with errno's text, and logs both when stderr is no terminal.
 */
#include "platform/errorreport.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hosted/errorlog.h"
#include "platform/screen.h"

void reportError(const char* message) {
    // Taken first: the calls below may change errno.
    const char* systemText = std::strerror(errno);
    consolePrint("%s: %s\r\n", message, systemText);
    if (isatty(STDERR_FILENO) == 0) {
        writeErrorLogLine(message, systemText);
    }
}
