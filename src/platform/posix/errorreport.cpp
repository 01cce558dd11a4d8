#include "platform/errorreport.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/screen.h"

void reportError(const char* message) {
    const char* systemText = std::strerror(errno);
    consolePrint("%s: %s\r\n", message, systemText);
    if (isatty(STDERR_FILENO) == 0) {
        // One line for a log: the console's line ends and the closing colon go.
        std::string text;
        for (const char* p = message; *p != '\0'; ++p) {
            if (*p != '\r' && *p != '\n') {
                text += *p;
            }
        }
        if (!text.empty() && text.back() == ':') {
            text.pop_back();
        }
        std::fprintf(stderr, "pelnocfg: %s: %s\n", text.c_str(), systemText);
        std::fflush(stderr);
    }
}
