// Windows has no signals to block: what ends a console program from outside is the
// console's close, logoff and shutdown events, which come to the control handler on a
// thread of their own. That handler waits while a hold is in force (see winconsole.cpp),
// so releasing the hold is all it takes for a close that came meanwhile to go ahead.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/signalhold.h"

#include <atomic>
#include <string>

#include "platform/windows/closehold.h"
#include "platform/windows/widepath.h"

namespace {

std::atomic<int> holdDepth{0};
std::atomic<const char*> fileToRemove{nullptr};

}  // namespace

void holdTerminationSignals() { ++holdDepth; }

void releaseTerminationSignals() {
    int depth = holdDepth.load();
    while (depth > 0 && !holdDepth.compare_exchange_weak(depth, depth - 1)) {
    }
}

bool terminationHeld() { return holdDepth.load() > 0; }

void deleteOnTermination(const char* path) { fileToRemove.store(path); }

void removeFileOnTermination() {
    const char* path = fileToRemove.exchange(nullptr);
    std::wstring wide;
    if (path != nullptr && wideFromUtf8(path, &wide)) {
        DeleteFileW(wide.c_str());
    }
}
