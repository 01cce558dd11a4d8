/*
 * Blocks signals through the process mask on the outermost hold, using a depth count that both
 * calls share.
 */
#include "platform/signalhold.h"

#include <signal.h>

namespace {

int holdDepth = 0;
sigset_t previousMask;

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGTSTP);
    return set;
}

}  // namespace

void holdTerminationSignals() {
    if (holdDepth++ == 0) {
        const sigset_t set = terminationSignals();
        sigprocmask(SIG_BLOCK, &set, &previousMask);
    }
}

void releaseTerminationSignals() {
    if (holdDepth > 0 && --holdDepth == 0) {
        // Putting the whole old mask back, rather than unblocking the set, keeps blocked what was
        // blocked before the hold.
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    }
}
