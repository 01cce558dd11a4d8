#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/filereplace.h"

#include <cerrno>
#include <string>

#include "platform/windows/widepath.h"

bool replaceFileWith(const char* newPath, const char* path) {
    std::wstring wideNew;
    std::wstring wideTarget;
    if (!wideFromUtf8(newPath, &wideNew) || !wideFromUtf8(path, &wideTarget)) {
        return false;
    }
    // MoveFileEx replaces a read-only file too: refuse as DOS refuses to delete one.
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = ERROR_ACCESS_DENIED;
        return false;
    }
    // Write-through: the call returns once the new name is on the disk.
    if (MoveFileExW(wideNew.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}
