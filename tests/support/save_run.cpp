#include "support/save_run.h"

#ifdef _WIN32
#include "platform/windows/closehold.h"
#else
#include <signal.h>
#endif

bool terminationHeldNow() {
#ifdef _WIN32
    return terminationHeld();
#else
    sigset_t current;
    sigprocmask(SIG_BLOCK, nullptr, &current);
    return sigismember(&current, SIGTERM) == 1 || sigismember(&current, SIGINT) == 1;
#endif
}
