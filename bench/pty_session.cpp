/*
 * Runs a program on a pseudo-terminal of 25 rows by 80 columns and plays the terminal's side of
 * it. The constructor starts the child, type() sends it keys, and waitFor() and waitForQuiet()
 * collect what it writes in output_. Both waits read through readSome(), which also answers the
 * program's device attributes requests, so output is taken in and requests are answered only
 * during a wait. The destructor kills the child.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr char DEVICE_ATTRIBUTES_REQUEST[] = "\x1b[c";
constexpr char DEVICE_ATTRIBUTES_ANSWER[] = "\x1b[?62c";

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory, const std::string& terminalType) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    // The child leaves through _exit(), so that it does not run the parent's exit handlers or
    // flush its copied stdio buffers. The directory changes before execv(), so a relative program
    // path is looked up from there.
    if (child_ == 0) {
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        setenv("TERM", terminalType.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // readSome() and type() rely on this: neither read() nor write() may block once the terminal
    // has nothing to give or no room.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The kill comes first, or waitpid() would hang on a program still waiting for keys; waitpid()
// then keeps it from staying a zombie.
PtySession::~PtySession() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

bool PtySession::readSome(std::chrono::milliseconds timeout) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char chunk[4096];
    const ssize_t count = read(master_, chunk, sizeof chunk);
    if (count <= 0) {
        return false;  // the program ended (EIO) or nothing was there after all
    }
    output_.append(chunk, static_cast<std::size_t>(count));
    // A request split between two reads is found once it is whole.
    for (;;) {
        const std::size_t request = output_.find(DEVICE_ATTRIBUTES_REQUEST, answeredUpTo_);
        if (request == std::string::npos) {
            // Keeps back the 2 bytes that could begin a 3-byte request. With 100 bytes ending in
            // ESC [ the next search starts at 98 and finds the request once the c arrives. One
            // already answered is not found again, as its ESC lies 3 bytes from the end at least.
            const std::size_t keep = sizeof DEVICE_ATTRIBUTES_REQUEST - 2;
            answeredUpTo_ = output_.size() > keep ? output_.size() - keep : 0;
            break;
        }
        type(DEVICE_ATTRIBUTES_ANSWER);
        answeredUpTo_ = request + sizeof DEVICE_ATTRIBUTES_REQUEST - 1;
    }
    return true;
}

// The text is looked for before the time is checked, so output that came earlier counts, even with
// a limit of 0. Searching from the same offset each time finds text split between reads.
bool PtySession::waitFor(const std::string& text, std::size_t from, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (output_.find(text, from) != std::string::npos) {
            return true;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            return false;
        }
        readSome(std::chrono::milliseconds(left));
    }
}

std::size_t PtySession::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const std::size_t start = output_.size();
    const auto deadline = Clock::now() + limit;
    // First the answer to the key must begin, then it is complete once nothing more comes.
    while (output_.size() == start && millisecondsUntil(deadline) > 0) {
        readSome(std::chrono::milliseconds(millisecondsUntil(deadline)));
    }
    // The quiet time starts afresh with each chunk: with 50 ms, chunks at 0, 30 and 60 ms end the
    // wait at about 110 ms.
    while (millisecondsUntil(deadline) > 0 && readSome(quiet)) {
    }
    return output_.size() - start;
}

// A write may take only part of the keys, so the rest is sent from where it stopped. EAGAIN is
// expected on the non-blocking terminal and is tried again.
void PtySession::type(const std::string& keys) {
    std::size_t sent = 0;
    while (sent < keys.size()) {
        const ssize_t count = write(master_, keys.data() + sent, keys.size() - sent);
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error("cannot write to the terminal");
        }
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        }
    }
}
