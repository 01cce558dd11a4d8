#include <gtest/gtest.h>

#ifdef __linux__

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/vtkeyboard.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The console as the capture sees it through its system calls.
struct FakeConsole {
    int mode = K_UNICODE;
    termios attributes = {};
    // When false, the query for the keyboard mode fails, as on a terminal that is not a console.
    bool isConsole = true;
    bool rawRefused = false;
    // Characters queued before the capture switched to raw mode (in the console's
    // former mode): reads find them first.
    Bytes beforeRaw;
    // The keys pressed during the capture, one chunk per read; a read of an empty queue
    // times out. They are pressed once the capture reads: a discard before its first
    // read cannot drop them.
    std::deque<Bytes> input;
    // Set by the first read. From then on a discard drops the chunks in input too, not just
    // beforeRaw.
    bool inputQueued = false;
    bool inputFails = false;
    // The successful mode changes, attribute changes and discards in the order they came; reads
    // and registrations are only counted.
    std::vector<std::string> calls;
    Bytes discarded;
    int reads = 0;
    // Runs at the start of each read, before any bytes are taken, so it can inspect the console,
    // replace the queue, make this very read fail, or throw.
    std::function<void()> duringRead;
    void (*restoreAction)() = nullptr;
    void (*resumeAction)() = nullptr;
    int registrations = 0;
    int unregistrations = 0;
};
// Global because the table holds plain function pointers, whose lambdas cannot capture anything.
// SetUp replaces it for each test.
FakeConsole console;

constexpr int CONSOLE_FD = 5;

// The entries are matched by position: get and set the keyboard mode, get and set the attributes,
// discard, read, register and unregister the restore actions. Changing the order of the table's
// members means changing it here as well.
const ConsoleKeyboardOps FAKE_OPS = {
    [](int fd, int* mode) {
        EXPECT_EQ(fd, CONSOLE_FD);
        *mode = console.mode;
        return console.isConsole ? 0 : -1;
    },
    [](int, int mode) {
        // Only the switch to raw is refused, and the refused attempt is not logged; setting any
        // other mode still works.
        if (mode == K_RAW && console.rawRefused) {
            return -1;
        }
        console.mode = mode;
        console.calls.push_back("mode " + std::to_string(mode));
        return 0;
    },
    [](int, termios* attributes) {
        *attributes = console.attributes;
        return 0;
    },
    [](int, const termios* attributes) {
        console.attributes = *attributes;
        console.calls.push_back("attributes");
        return 0;
    },
    [](int) {
        console.discarded.insert(console.discarded.end(), console.beforeRaw.begin(), console.beforeRaw.end());
        console.beforeRaw.clear();
        if (console.inputQueued) {
            for (const Bytes& chunk : console.input) {
                console.discarded.insert(console.discarded.end(), chunk.begin(), chunk.end());
            }
            console.input.clear();
        }
        console.calls.push_back("discard");
        return 0;
    },
    [](int, uint8_t* buffer, int size, int timeoutMs) {
        ++console.reads;
        console.inputQueued = true;
        if (console.duringRead) {
            console.duringRead();
        }
        if (console.inputFails) {
            return -1;
        }
        Bytes chunk;
        // Older characters come first and all at once, then one chunk per read. An empty queue
        // returns 0 for a timeout, and a failure returns -1.
        if (!console.beforeRaw.empty()) {
            chunk.swap(console.beforeRaw);
        } else if (console.input.empty()) {
            EXPECT_GE(timeoutMs, 0) << "the capture would wait for ever";
            return 0;
        } else {
            chunk = console.input.front();
            console.input.pop_front();
        }
        // The whole chunk is copied, so a test must not queue more than the capture's buffer
        // holds.
        EXPECT_LE(chunk.size(), static_cast<std::size_t>(size));
        std::memcpy(buffer, chunk.data(), chunk.size());
        return static_cast<int>(chunk.size());
    },
    [](void (*action)(), void (*resume)()) {
        console.restoreAction = action;
        console.resumeAction = resume;
        ++console.registrations;
        // An arbitrary id that the unregistering entry expects to get back.
        return 3;
    },
    [](int id) {
        EXPECT_EQ(id, 3);
        console.restoreAction = nullptr;
        ++console.unregistrations;
    },
};

// Settings that would spoil scan codes if they stayed on. ISTRIP clears the top bit, turning the
// release 0x9E into the press 0x1E; ICRNL changes 0x0D to 0x0A; ICANON holds bytes back until a
// line ends.
termios cookedAttributes() {
    termios attributes = {};
    attributes.c_iflag = ICRNL | IXON | ISTRIP;
    attributes.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    attributes.c_cflag = CS8 | CREAD;
    attributes.c_cc[VMIN] = 1;
    return attributes;
}

// Compares the fields these tests care about; output flags, speeds and the other control
// characters are left out.
bool sameAttributes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

class ConsoleCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // A complete reset, so tests that loop over cases can call SetUp again for each one.
        console = FakeConsole{};
        console.attributes = cookedAttributes();
    }
    bool capture(bool win32, uint16_t* value) { return captureFromConsole(FAKE_OPS, CONSOLE_FD, win32, value); }
};

TEST_F(ConsoleCapture, PutsBackTheModeThatWasThereAndDropsQueuedRawBytes) {
    for (const int found : {K_UNICODE, K_XLATE, K_MEDIUMRAW}) {
        SetUp();
        console.mode = found;
        // A release is the press code with the top bit set: 0x1E | 0x80 = 0x9E. The capture ends
        // there, so the third chunk is never read and must turn up in the final discard.
        console.input = {{0x1E}, {0x9E}, {0x30, 0xB0}};
        bool rawWhileReading = true;
        console.duringRead = [&] {
            rawWhileReading = rawWhileReading && console.mode == K_RAW && console.attributes.c_iflag == 0 &&
                              (console.attributes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
        };
        uint16_t value = 0;
        ASSERT_TRUE(capture(false, &value));
        EXPECT_EQ(value, 0x001E);
        EXPECT_TRUE(rawWhileReading) << "raw keyboard and raw input while capturing";
        EXPECT_EQ(console.mode, found);
        EXPECT_TRUE(sameAttributes(console.attributes, cookedAttributes()));
        // The discard has to come last: scan codes still queued would otherwise be read as
        // characters by whatever uses the terminal next.
        const std::vector<std::string> ending(console.calls.end() - 3, console.calls.end());
        EXPECT_EQ(ending, (std::vector<std::string>{"mode " + std::to_string(found), "attributes", "discard"}));
        EXPECT_EQ(console.discarded, (Bytes{0x30, 0xB0}));
        EXPECT_EQ(console.registrations, 1);
        EXPECT_EQ(console.unregistrations, 1);
    }
}

// Enter, typed to start the capture, still queued as a character (0x0A): as a set-1
// byte it would be the 9 key.
TEST_F(ConsoleCapture, ACharacterQueuedBeforeRawModeIsNoKey) {
    console.beforeRaw = {0x0A};
    console.input = {{0x1E}, {0x9E}};
    uint16_t value = 0;
    ASSERT_TRUE(capture(false, &value));
    EXPECT_EQ(value, 0x001E);
    // The discard follows the switch to raw mode, so it also catches characters that arrived up to
    // the switch, and it comes before the first read.
    const std::vector<std::string> opening(console.calls.begin(), console.calls.begin() + 3);
    EXPECT_EQ(opening, (std::vector<std::string>{"attributes", "mode " + std::to_string(K_RAW), "discard"}));
    EXPECT_EQ(console.discarded, Bytes{0x0A});
}

TEST_F(ConsoleCapture, ReadsOnUntilTheCapturedKeyIsReleased) {
    struct Case {
        const char* what;
        std::deque<Bytes> input;
        bool win32;
        uint16_t value;
        // Shows where the capture stopped: chunks beyond this count were left unread.
        int reads;
    };
    // In the first case E0 48 repeats while held and E0 C8 releases it, so four reads are made and
    // 0x1E stays queued. The extra shift E0 2A is skipped with win32, giving 0xE048; without it
    // that code comes first and is the value. For Pause the E1 is not kept, leaving 0x001D.
    // Without a release the second read times out, and the capture still succeeds.
    const Case cases[] = {
        {"held, then released", {{0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0xC8}, {0x1E}}, false, 0xE048, 4},
        {"released in the same read", {{0x1E, 0x9E, 0x30}, {0x31}}, false, 0x001E, 1},
        {"a release without the prefix is another key's",
         {{0xE0, 0x48}, {0xC8}, {0xE0, 0xC8}, {0x1E}},
         false,
         0xE048,
         3},
        {"with the extra shift, win32", {{0xE0, 0x2A, 0xE0, 0x48}, {0xE0, 0xC8, 0xE0, 0xAA}, {0x1E}}, true, 0xE048, 2},
        {"with the extra shift", {{0xE0, 0x2A, 0xE0, 0x48}, {0xE0, 0xC8, 0xE0, 0xAA}, {0x1E}}, false, 0xE02A, 2},
        {"Pause", {{0xE1, 0x1D, 0x45}, {0xE1, 0x9D, 0xC5}, {0x1E}}, false, 0x001D, 2},
        {"no release within the time", {{0x1E}}, false, 0x001E, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        console.input = c.input;
        uint16_t value = 0;
        ASSERT_TRUE(capture(c.win32, &value)) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(console.reads, c.reads) << c.what;
        EXPECT_EQ(console.mode, K_UNICODE) << c.what;
    }
}

void runRestoreAction(int) {
    // Null outside a capture, where the signal then has nothing to put back.
    if (console.restoreAction != nullptr) {
        console.restoreAction();
    }
}

TEST_F(ConsoleCapture, ASignalDuringTheCapturePutsTheConsoleBack) {
    struct sigaction handler = {};
    handler.sa_handler = runRestoreAction;  // as the terminal's handler does before it re-raises
    struct sigaction previous;
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);
    console.input = {{0x1E}};
    int modeAfterSignal = -1;
    bool attributesAfterSignal = false;
    std::size_t discardedAfterSignal = 0;
    console.duringRead = [&] {
        if (console.reads == 1) {
            // The fake has already marked its input as queued in this read, so the restore drops
            // both chunks: 0x1E, 0x2C and 0xAC make the three bytes expected below.
            console.input.push_back({0x2C, 0xAC});  // typed just before the signal came
            ASSERT_EQ(console.mode, K_RAW);
            // The handler runs before raise returns, so the next lines see the console as the
            // signal left it.
            raise(SIGUSR1);
            modeAfterSignal = console.mode;
            attributesAfterSignal = sameAttributes(console.attributes, cookedAttributes());
            discardedAfterSignal = console.discarded.size();
            console.input = {{0x1E}, {0x9E}};  // the test process lives on: let the capture end
        }
    };
    uint16_t value = 0;
    // The answer is not checked: what matters is the state recorded right after the signal.
    capture(false, &value);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(modeAfterSignal, K_UNICODE);
    EXPECT_TRUE(attributesAfterSignal);
    EXPECT_EQ(discardedAfterSignal, 3u);  // everything queued: none of it is read as keys later
}

TEST_F(ConsoleCapture, AStopPutsTheConsoleBackAndTheContinueSetsRawModeAgain) {
    console.input = {{0x2C}};
    bool cookedWhileStopped = false;
    bool rawAgain = false;
    console.duringRead = [&] {
        if (console.reads == 1) {
            console.restoreAction();  // what the terminal's stop handler does, before and after the stop
            cookedWhileStopped = console.mode == K_UNICODE && sameAttributes(console.attributes, cookedAttributes());
            ASSERT_NE(console.resumeAction, nullptr);
            // Reads return these characters first, so if the resume action did not discard them,
            // 0x0A would be taken for a key.
            console.beforeRaw = {0x0A};  // typed at the shell while stopped
            console.resumeAction();
            rawAgain =
                console.mode == K_RAW && (console.attributes.c_lflag & ICANON) == 0 && console.attributes.c_iflag == 0;
            console.input = {{0x1E}, {0x9E}};  // typed after the continue (what came before was dropped)
        }
    };
    uint16_t value = 0;
    EXPECT_TRUE(capture(false, &value));
    EXPECT_EQ(value, 0x001E) << "nothing typed while stopped is a key";
    EXPECT_TRUE(cookedWhileStopped);
    EXPECT_TRUE(rawAgain);
    EXPECT_EQ(console.mode, K_UNICODE) << "put back at the end of the capture";
    EXPECT_TRUE(sameAttributes(console.attributes, cookedAttributes()));
}

TEST_F(ConsoleCapture, ChangesNothingWhereItCannotCapture) {
    console.isConsole = false;
    uint16_t value = 0;
    EXPECT_FALSE(capture(false, &value));
    // Nothing may have been set, not even to the same values: the file might be no console at all.
    EXPECT_TRUE(console.calls.empty());

    SetUp();
    // The attributes are set before raw mode is tried, so a refusal must undo them. The state is
    // compared here rather than the log, which may hold both changes.
    console.rawRefused = true;  // no permission
    EXPECT_FALSE(capture(false, &value));
    EXPECT_EQ(console.mode, K_UNICODE);
    EXPECT_TRUE(sameAttributes(console.attributes, cookedAttributes()));
    EXPECT_EQ(console.registrations, 0);
}

TEST_F(ConsoleCapture, AFailedInputPutsTheConsoleBackAndGivesUp) {
    console.input = {{0xE0}};
    // The first read gives only the prefix 0xE0, which is no complete code, so the capture must
    // read again; that second read fails.
    console.duringRead = [] { console.inputFails = console.reads > 1; };
    uint16_t value = 0;
    EXPECT_FALSE(capture(false, &value));
    EXPECT_EQ(console.mode, K_UNICODE);
    EXPECT_TRUE(sameAttributes(console.attributes, cookedAttributes()));
    EXPECT_EQ(console.unregistrations, 1);
}

TEST_F(ConsoleCapture, AnExceptionOnTheWayStillPutsTheConsoleBack) {
    // The exception leaves the capture through its read call, so the restoring and unregistering
    // must happen while the stack unwinds.
    console.duringRead = [] { throw std::runtime_error("read"); };
    uint16_t value = 0;
    EXPECT_THROW(capture(false, &value), std::runtime_error);
    EXPECT_EQ(console.mode, K_UNICODE);
    EXPECT_TRUE(sameAttributes(console.attributes, cookedAttributes()));
    EXPECT_EQ(console.unregistrations, 1);
}

TEST(SystemConsole, APseudoTerminalIsNoConsole) {
    // O_NOCTTY keeps the pseudo terminal from becoming the test process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The other end can be opened only after grantpt and unlockpt.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before;
    ASSERT_EQ(tcgetattr(fd, &before), 0);
    // Static, so the lambda can count in it without a capture and still convert to a function
    // pointer.
    static int registrations = 0;
    const ConsoleKeyboardOps ops =
        systemConsoleKeyboardOps([](void (*)(), void (*)()) { return ++registrations; }, [](int) {});
    uint16_t value = 0;
    EXPECT_FALSE(captureFromConsole(ops, fd, false, &value));
    EXPECT_EQ(registrations, 0);
    termios after;
    ASSERT_EQ(tcgetattr(fd, &after), 0);
    EXPECT_TRUE(sameAttributes(before, after));
    close(fd);
    close(master);
}

}  // namespace

#endif
