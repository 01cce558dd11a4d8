/*
 * Splits a UTF-16 command line through the shell and collects the words in the caller's vector,
 * replacing what it held.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "platform/windows/arguments.h"

#include <cerrno>

#include "platform/windows/widepath.h"

bool utf8Arguments(const wchar_t* commandLine, std::vector<std::string>* words) {
    words->clear();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &count);
    if (wide == nullptr) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    words->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        words->push_back(utf8FromWide(wide[i]));
    }
    // One block holds the pointers and the words, so it is freed only after all are converted.
    LocalFree(wide);
    return true;
}
