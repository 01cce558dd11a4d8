// The lock is a named mutex of the file's full, long, lower-case path: the system
// drops it when the program ends, however it ends. It keeps out a second pelnocfg on
// the same machine (a file on a share edited from two machines is not covered).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/filelock.h"

#include <cerrno>
#include <string>

namespace {

HANDLE heldLock = nullptr;
std::string heldName;

// The name of the file's lock: its full path, in the long form when the file is there
// (so that an 8.3 name and a long one meet), in lower case, backslashes made slashes
// (a mutex name has none after its namespace).
bool lockName(const char* path, std::string* name) {
    char full[MAX_PATH * 2];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        return false;
    }
    char longer[MAX_PATH * 2];
    const DWORD longLength = GetLongPathNameA(full, longer, sizeof longer);
    std::string text =
        longLength > 0 && longLength < sizeof longer ? std::string(longer, longLength) : std::string(full, length);
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    for (char& c : text) {
        c = c == '\\' ? '/' : c;
    }
    *name = "Local\\pelnocfg-lock:" + text;
    return true;
}

}  // namespace

FileLockResult lockFileForRun(const char* path) {
    std::string name;
    if (!lockName(path, &name)) {
        errno = static_cast<int>(GetLastError());
        return FileLockResult::Failed;
    }
    if (heldLock != nullptr && name == heldName) {
        return FileLockResult::Taken;
    }
    SetLastError(0);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        errno = static_cast<int>(GetLastError());
        return FileLockResult::Failed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return FileLockResult::HeldByAnother;
    }
    // One file per run: a lock taken before (for another name) goes.
    if (heldLock != nullptr) {
        CloseHandle(heldLock);
    }
    heldLock = mutex;
    heldName = name;
    return FileLockResult::Taken;
}

void releaseFileLockForRun() {
    if (heldLock != nullptr) {
        CloseHandle(heldLock);
        heldLock = nullptr;
        heldName.clear();
    }
}
