#include "platform/terminal/termwake.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t repaintRequested = 0;

}  // namespace

bool openWakePipe() {
    if (pipe(wakePipe) != 0) {
        return false;
    }
    // Non-blocking: a handler must never wait on a full pipe, nor the loop on an empty one.
    for (int fd : wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

int wakeFd() { return wakePipe[0]; }

void drainWakePipe() {
    char scratch[64];
    while (read(wakePipe[0], scratch, sizeof scratch) > 0) {
    }
}

void requestRepaint() {
    repaintRequested = 1;
    if (wakePipe[1] >= 0) {
        const char byte = 'r';
        ssize_t ignored = write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
}

bool takeRepaintRequest() {
    if (repaintRequested == 0) {
        return false;
    }
    repaintRequested = 0;
    return true;
}
