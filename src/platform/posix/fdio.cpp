/*
 * Repeats writes until the last byte is taken, and turns a deadline into a timeout for poll.
 */
#include "platform/posix/fdio.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd output = {fd, POLLOUT, 0};
                // An interrupted poll is no failure: the write is tried again, and waits here
                // again if it still blocks.
                if (poll(&output, 1, -1) < 0 && errno != EINTR) {
                    return false;
                }
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;  // nothing taken and no error: retrying would spin
        }
        // A write may take only a part: 4 of 10 bytes leaves 6 to send.
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    // The cast drops fractions: 0.9 ms left already gives 0.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
