/*
 * Passes session calls to the console layer; a path that cannot be resolved leaves the title
 * alone, and errno is kept either way.
 */
#include "platform/session.h"

#include <cerrno>
#include <string>

#include "platform/windows/widepath.h"
#include "platform/windows/winconsole.h"

bool startConsoleSession() { return consoleStart(); }

void stopConsoleSession() { consoleStop(); }

void showFileInTitle(const char* path) {
    const int savedError = errno;
    std::wstring full;
    if (fullWidePath(path, &full)) {
        consoleShowTitle((L"pelnocfg - " + full).c_str());
    }
    errno = savedError;
}
