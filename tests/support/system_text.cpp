/*
 * Turns an error code into the system's own message, using one of the two codes depending on the
 * platform.
 */
#include "support/system_text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cstring>
#endif

std::string systemErrorText([[maybe_unused]] int posixError, [[maybe_unused]] unsigned long windowsError) {
#ifdef _WIN32
    char buffer[512];
    // No arguments are passed for inserts, so they must be ignored.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        windowsError, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // Strips the line end first, then the full stop before it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
#else
    return std::strerror(posixError);
#endif
}
