#include "platform/signalhold.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/exitactions.h"

namespace {

int holdDepth = 0;
sigset_t previousMask;

// The signals whose handlers end the program, and the stop signal, whose handler puts
// the terminal back as well (and would find a mode half set).
sigset_t heldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : terminationSignals) {
        sigaddset(&set, signalNumber);
    }
    sigaddset(&set, SIGTSTP);
    return set;
}

std::atomic<const char*> pathToDelete{nullptr};
int deleteActionId = -1;

void deleteMarkedFile() {
    const char* path = pathToDelete.load();
    if (path != nullptr) {
        unlink(path);
    }
}

}  // namespace

void holdTerminationSignals() {
    if (holdDepth++ == 0) {
        const sigset_t set = heldSignals();
        sigprocmask(SIG_BLOCK, &set, &previousMask);
    }
}

void releaseTerminationSignals() {
    if (holdDepth > 0 && --holdDepth == 0) {
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    }
}

void deleteOnTermination(const char* path) {
    pathToDelete.store(path);
    if (path != nullptr && deleteActionId < 0) {
        deleteActionId = registerExitAction(deleteMarkedFile);
    } else if (path == nullptr && deleteActionId >= 0) {
        unregisterExitAction(deleteActionId);
        deleteActionId = -1;
    }
}
