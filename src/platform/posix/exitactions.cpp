#include "platform/posix/exitactions.h"

#include <cerrno>

namespace {

constexpr int MAX_EXIT_ACTIONS = 8;

struct ExitAction {
    void (*restore)();
    void (*resume)();
};
ExitAction exitActions[MAX_EXIT_ACTIONS] = {};

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
struct sigaction fileSizeActionBefore {};

void (*restoreOnSignal)() = runExitActions;

void onDeadlySignal(int signalNumber) {
    const int savedErrno = errno;
    restoreOnSignal();
    // The handler was reset to the default on entry: raising again ends the process
    // with the signal's own status (and core dump, for the fatal ones).
    errno = savedErrno;
    raise(signalNumber);
}

}  // namespace

int registerExitAction(void (*restore)(), void (*resume)()) {
    for (int i = 0; i < MAX_EXIT_ACTIONS; ++i) {
        if (exitActions[i].restore == nullptr) {
            exitActions[i] = ExitAction{restore, resume};
            return i;
        }
    }
    return -1;
}

void unregisterExitAction(int id) {
    if (id >= 0 && id < MAX_EXIT_ACTIONS) {
        exitActions[id] = ExitAction{};
    }
}

void runExitActions() {
    for (int i = MAX_EXIT_ACTIONS - 1; i >= 0; --i) {
        const ExitAction action = exitActions[i];
        if (action.restore != nullptr) {
            exitActions[i] = ExitAction{};
            action.restore();
        }
    }
}

void runStopActions() {
    for (int i = MAX_EXIT_ACTIONS - 1; i >= 0; --i) {
        if (exitActions[i].restore != nullptr && exitActions[i].resume != nullptr) {
            exitActions[i].restore();
        }
    }
}

void runResumeActions() {
    for (const ExitAction& action : exitActions) {
        if (action.restore != nullptr && action.resume != nullptr) {
            action.resume();
        }
    }
}

void installExitHandlers(void (*restore)()) {
    restoreOnSignal = restore;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onDeadlySignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signalNumber : terminationSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    for (int signalNumber : fatalSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &fileSizeActionBefore);
}

void restoreDefaultExitHandlers() {
    for (int signalNumber : terminationSignals) {
        signal(signalNumber, SIG_DFL);
    }
    for (int signalNumber : fatalSignals) {
        signal(signalNumber, SIG_DFL);
    }
    sigaction(SIGXFSZ, &fileSizeActionBefore, nullptr);
}
