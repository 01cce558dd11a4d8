// Windows has no signals to block: what ends a console program from outside is the
// console's close, logoff and shutdown events, which come to the control handler on a
// thread of their own. That handler waits while a hold is in force (see winconsole.cpp),
// so releasing the hold is all it takes for a close that came meanwhile to go ahead.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/signalhold.h"

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/windows/closehold.h"
#include "platform/windows/widepath.h"

namespace {

std::atomic<int> holdDepth{0};
std::atomic<const char*> fileToRemove{nullptr};
HANDLE markedFile = INVALID_HANDLE_VALUE;

}  // namespace

void holdTerminationSignals() { ++holdDepth; }

void releaseTerminationSignals() {
    int depth = holdDepth.load();
    while (depth > 0 && !holdDepth.compare_exchange_weak(depth, depth - 1)) {
    }
}

bool terminationHeld() { return holdDepth.load() > 0; }

// The file set to go is also marked for deletion with the system, which deletes it when
// the handle below is closed: at the latest when the process ends, however it ends (a
// console window closed, the process killed, the console gone). Setting another path
// (or none) takes the mark back first.
void deleteOnTermination(const char* path) {
    const int savedErrno = errno;
    const DWORD savedError = GetLastError();
    if (markedFile != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO keep{FALSE};
        SetFileInformationByHandle(markedFile, FileDispositionInfo, &keep, sizeof keep);
        CloseHandle(markedFile);
        markedFile = INVALID_HANDLE_VALUE;
    }
    fileToRemove.store(path);
    std::wstring wide;
    if (path != nullptr && wideFromUtf8(path, &wide)) {
        markedFile = CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        FILE_DISPOSITION_INFO remove{TRUE};
        if (markedFile != INVALID_HANDLE_VALUE &&
            SetFileInformationByHandle(markedFile, FileDispositionInfo, &remove, sizeof remove) == 0) {
            CloseHandle(markedFile);
            markedFile = INVALID_HANDLE_VALUE;
        }
    }
    SetLastError(savedError);
    errno = savedErrno;
}

void removeFileOnTermination() {
    const char* path = fileToRemove.exchange(nullptr);
    std::wstring wide;
    if (path != nullptr && wideFromUtf8(path, &wide)) {
        DeleteFileW(wide.c_str());
    }
}
