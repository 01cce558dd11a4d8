// Helpers for the end-to-end tests: the built program in tmux, its exit status and the
// terminal's settings after it, and the file it leaves.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "posix/tmux_session.h"
#include "support/temp_dir.h"

// Runs the program, writing its process id to pid.txt (for signal tests), then records
// its exit status and the terminal's settings. launcher (a command that runs the one
// after it, such as prlimit) goes before the program.
inline std::string programCommand(const std::string& arguments = "", const std::string& launcher = "") {
    return "sh -c 'echo $$ > pid.txt; exec " + launcher + std::string(PELNOCFG_BINARY) + " " + arguments +
           "'; echo \"status=$?\" > status.txt; stty -a > stty.txt; sleep 600";
}

// What a process has read ("rchar") or written ("wchar") so far, of any file, or -1.
inline long long processIo(int pid, const std::string& counter) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string field; io >> field;) {
        long long value = 0;
        if (io >> value && field == counter + ":") {
            return value;
        }
    }
    return -1;
}

// The bytes typed on a terminal that nobody has read yet, or -1.
inline int unreadInput(const std::string& terminal) {
    const int fd = open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int count = -1;
    if (fd >= 0 && ioctl(fd, TIOCINQ, &count) != 0) {
        count = -1;
    }
    if (fd >= 0) {
        close(fd);
    }
    return count;
}

// After the program: the line discipline is back to cooked mode with echo and signals.
inline void expectSaneTerminal(const TempDir& dir) {
    ASSERT_TRUE(waitForFile(dir, "stty.txt"));
    std::string settings = " " + dir.read("stty.txt");
    for (char& c : settings) {
        c = c == '\n' ? ' ' : c;
    }
    for (const char* flag : {" icanon", " echo", " isig", " icrnl", " opost"}) {
        EXPECT_NE(settings.find(flag), std::string::npos) << flag << " missing in" << settings;
    }
}

// A test of one terminal size of its own.
class EndToEndAtOneSize : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }
};

// Every end-to-end test runs in a terminal of 80x25 and of 80x24, the size most terminal
// windows open at: the rows the editor uses are the same.
class EndToEnd : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        setDefaultTerminalRows(GetParam());
    }
    void TearDown() override { setDefaultTerminalRows(25); }
    static int rows() { return GetParam(); }
};
