#include "platform/posix/fdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// A non-blocking pipe fills up long before this much has been written: the rest must
// wait for the reader instead of being dropped or failing.
TEST(FdIo, WriteAllWaitsOnAFullNonBlockingDescriptor) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>('a' + i % 26);
    }
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
    });
    const bool written = writeAll(fds[1], sent.data(), sent.size());
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_TRUE(written);
    EXPECT_EQ(received, sent);
}

TEST(FdIo, WriteAllFailsWhenNobodyCanRead) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeAll(fds[1], "x", 1));
    signal(SIGPIPE, SIG_DFL);
    close(fds[1]);
}

TEST(FdIo, MillisecondsLeftIsNeverNegative) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(millisecondsLeft(start - std::chrono::seconds(5)), 0);
    const int left = millisecondsLeft(start + std::chrono::seconds(5));
    // However long the test was held up in between.
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(left, 5000 - passed.count() - 1);
    EXPECT_LE(left, 5000);
}

}  // namespace
