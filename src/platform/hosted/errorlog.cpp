#include "platform/hosted/errorlog.h"

#include <cstdio>
#include <string>

#include "platform/errorreport.h"

namespace {

bool consoleOnly = false;

}  // namespace

void keepReportsOnConsole(bool on) { consoleOnly = on; }

void writeErrorLogLine(const char* message, const char* systemText) {
    if (consoleOnly) {
        return;
    }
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
