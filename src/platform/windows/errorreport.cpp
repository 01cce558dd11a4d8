// The system's text for the last error: the file layer keeps the Windows error code of
// a failure as the last error (in errno, where the shared code saves and restores it).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/errorreport.h"

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/hosted/errorlog.h"
#include "platform/screen.h"

namespace {

// The message of a Windows error code, in the system's language, without the line end
// the system puts after it.
std::string systemText(DWORD code) {
    char buffer[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "Error " + std::to_string(code);
    }
    return text;
}

}  // namespace

void reportError(const char* message) {
    const std::string text = systemText(static_cast<DWORD>(errno));
    consolePrint("%s: %s\r\n", message, text.c_str());
    if (_isatty(_fileno(stderr)) == 0) {
        writeErrorLogLine(message, text.c_str());
    }
}
