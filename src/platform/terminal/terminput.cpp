#include "platform/terminal/terminput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/fdio.h"
#include "platform/terminal/termrestore.h"
#include "platform/terminal/termwake.h"

namespace {

constexpr std::size_t INPUT_BUFFER_SIZE = 512;

uint8_t input[INPUT_BUFFER_SIZE] = {};
std::size_t inputLength = 0;

}  // namespace

bool waitForInput(int inFd, int timeoutMs) {
    pollfd fds[2] = {{inFd, POLLIN, 0}, {wakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready <= 0) {
        return ready < 0 && errno == EINTR;
    }
    if ((fds[1].revents & POLLIN) != 0) {
        drainWakePipe();
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && inputLength < INPUT_BUFFER_SIZE) {
        const ssize_t count = read(inFd, input + inputLength, INPUT_BUFFER_SIZE - inputLength);
        if (count > 0) {
            inputLength += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            restoreTerminal();
            _exit(1);
        }
    }
    return true;
}

bool takeInputKey(bool final, TermKey* key) {
    const std::size_t used = decodeTermKey(input, inputLength, final, key);
    if (used == 0) {
        return false;
    }
    std::memmove(input, input + used, inputLength - used);
    inputLength -= used;
    return true;
}

bool inputPending() { return inputLength > 0; }

bool keepInput(const uint8_t* bytes, std::size_t length) {
    if (length > INPUT_BUFFER_SIZE - inputLength) {
        return false;
    }
    std::memcpy(input + inputLength, bytes, length);
    inputLength += length;
    return true;
}

int nextInputWait(int timeoutMs, std::chrono::steady_clock::time_point deadline) {
    int wait = inputLength > 0 ? ESCAPE_DELAY_MS : -1;
    if (timeoutMs >= 0) {
        const int left = millisecondsLeft(deadline);
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return wait;
}
