/*
 * Forks a child that sends body's text through a pipe; the parent reads to the end before waiting,
 * as a child blocked on a full pipe would never exit.
 */
#include "posix/child_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

std::string runInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string answer = body();
        const ssize_t ignored = write(channel[1], answer.data(), answer.size());
        (void)ignored;
        _exit(0);
    }
    // The read below ends only once every write end is closed, the parent's copy included.
    close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return answer;
}
