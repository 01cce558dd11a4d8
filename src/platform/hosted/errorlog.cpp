/*
 * Strips a console message down to a single line and writes it to stderr at once.
 */
#include "platform/hosted/errorlog.h"

#include <cstdio>
#include <string>

void writeErrorLogLine(const char* message, const char* systemText) {
    std::string text;
    for (const char* p = message; *p != '\0'; ++p) {
        if (*p != '\r' && *p != '\n') {
            text += *p;
        }
    }
    // Runs after the line ends are gone, so "Cannot open:\r\n" loses its colon too.
    if (!text.empty() && text.back() == ':') {
        text.pop_back();
    }
    std::fprintf(stderr, "pelnocfg: %s: %s\n", text.c_str(), systemText);
    std::fflush(stderr);
}
