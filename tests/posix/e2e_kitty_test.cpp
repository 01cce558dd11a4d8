// The whole program in kitty (on a private X server) with keys typed on the server's
// keyboard: the list screen as kitty shows it, and key captures through the kitty
// keyboard protocol, for the keys that only this protocol reports exactly. After every
// capture the next key must act as an edit key: a leaked repeat or release of the
// captured key, or flags left pushed (under which an arrow's release reads as a second
// press and Escape as an unknown sequence), would move the focus or stop the editor.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/kittyprobe.h"
#include "posix/e2e.h"
#include "posix/kitty_session.h"
#include "support/expected.h"

namespace {

const char* const LIST_HELP = expectedText("create_help");
const char* const PROFILE_HELP = expectedText("list_help");
const char* const NAME_HELP = expectedText("name_help");
const char* const KEY_HELP = expectedText("key_help");

// The list of e2e/typical.ini at its first entry, as kitty shows it.
const std::string LIST_SCREEN = expectedFile("typical_list.txt");

class KittyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!KittySession::available()) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::strcmp(ci, "true") == 0) {
                FAIL() << "kitty, Xvfb and xdotool are needed (packages kitty, xvfb, xdotool)";
            }
            GTEST_SKIP() << "kitty, Xvfb or xdotool is not installed";
        }
    }
};

// The program as programCommand runs it; afterwards the keyboard flags of kitty's
// alternate screen, where the program pushes and pops them, go to flags.txt. kitty keeps
// them there for the next full-screen program: flags left pushed would show.
std::string programThenFlagsCommand(const std::string& arguments) {
    std::string command = programCommand(arguments);
    const std::string wait = "sleep 600";
    // The answers are read byte by byte up to the end of the second, the attributes' "c".
    command.replace(command.rfind(wait), wait.size(),
                    "stty raw -echo min 1 time 0; printf '\\033[?1049h\\033[?u\\033[c'; answer=; "
                    "while byte=$(dd bs=1 count=1 2>/dev/null) && [ -n \"$byte\" ]; do answer=$answer$byte; "
                    "[ \"$byte\" = c ] && break; done; printf '%s\\n' \"$answer\" > flags.txt; "
                    "printf '\\033[?1049l'; stty sane; " +
                        wait);
    return command;
}

constexpr const char* NO_FLAGS = "\x1b[?0u";

// A program run in kitty on a copy of e2e/typical.ini, at the key bindings of "default".
struct KittyRun {
    explicit KittyRun(const std::string& command, const std::string& cacheDirectory = KITTY_CACHE_DIR)
        : session(command, prepare(dir), cacheDirectory) {}
    static std::string prepare(const TempDir& dir) {
        dir.write("pelno.ini", readFixture("e2e/typical.ini"));
        return dir.path().string();
    }
    std::string screen() const { return session.text() + session.log(); }

    void toTheList() const {
        ASSERT_TRUE(session.started()) << session.log();
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << screen();
        session.pressKeys({xkey::RETURN});
        ASSERT_TRUE(session.waitFor(LIST_HELP)) << screen();
    }
    void toTheKeyBindings() const {
        session.pressKeys({xkey::DOWN, xkey::RETURN});
        ASSERT_TRUE(session.waitFor(NAME_HELP)) << screen();
        session.pressKeys({xkey::DOWN, xkey::DOWN, xkey::DOWN});
        ASSERT_TRUE(session.waitFor(KEY_HELP)) << screen();
    }

    TempDir dir;
    KittySession session;
};

// One capture: the moves to the binding (edit keys, typed after the last capture), the
// key pressed at "Press Key" (held down a while, or first Num Lock pressed), and what
// the binding shows then.
struct Capture {
    const char* what;
    std::vector<const char*> moves;
    const char* key;
    const char* shown;
    bool held = false;
    bool numLockFirst = false;
    bool twice = false;  // the code another binding holds
};

void captureAll(const KittyRun& run, const std::vector<Capture>& captures) {
    for (const Capture& c : captures) {
        for (const char* move : c.moves) {
            run.session.pressKeys({move});
        }
        if (c.numLockFirst) {
            run.session.pressKeys({xkey::NUM_LOCK});  // no bytes at all outside a capture
        }
        run.session.pressKeys({xkey::RETURN});
        ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << c.what << "\n" << run.screen();
        if (c.held) {
            run.session.holdKey(c.key, std::chrono::milliseconds(1200));  // repeats start after 660 ms
        } else {
            run.session.pressKeys({c.key});
        }
        ASSERT_TRUE(run.session.waitFor(c.shown)) << c.what << "\n" << run.screen();
        // The help, or after a key another binding holds (the keypad's 1 twice) the note
        // that says so, over the lower line the capture blanked.
        ASSERT_TRUE(run.session.waitFor(c.twice ? "Also bound to Pad Down" : KEY_HELP)) << c.what << "\n"
                                                                                        << run.screen();
    }
}

TEST_F(KittyEndToEnd, TheListAndExactCapturesOfKeysOnlyTheProtocolReports) {
    KittyRun run(programThenFlagsCommand(""));
    ASSERT_NO_FATAL_FAILURE(run.toTheList());
    EXPECT_EQ(run.session.text(), LIST_SCREEN);
    ASSERT_NO_FATAL_FAILURE(run.toTheKeyBindings());
    using namespace xkey;
    // Round the grid: along the top row, back along the second, and so on.
    const std::vector<Capture> captures = {
        {"a letter", {}, A, "Up   :   1E"},
        {"an arrow", {RIGHT}, UP, "A: E048"},
        {"right Ctrl", {RIGHT}, RIGHT_CTRL, "L     : E01D"},
        {"right Shift", {DOWN}, RIGHT_SHIFT, "R     :   36"},
        {"keypad Enter", {LEFT}, KEYPAD_ENTER, "B: E01C"},
        {"keypad 1, Num Lock off", {LEFT}, KEYPAD_1, "Down :   4F"},
        {"keypad 1, Num Lock on", {DOWN}, KEYPAD_1, "Left :   4F", false, true, true},
        {"Pause", {RIGHT}, PAUSE, "X:   1D"},
        {"Print Screen", {RIGHT}, PRINT_SCREEN, "Start : E02A"},
        {"Menu", {DOWN}, MENU, "Select: E05D"},
        {"an arrow held down", {LEFT}, DOWN, "Y: E050", true},
        {"Escape", {LEFT}, ESCAPE, "Right:   01"},
    };
    ASSERT_NO_FATAL_FAILURE(captureAll(run, captures));
    // Escape in its usual form again: out to the list, then save.
    run.session.pressKeys({ESCAPE});
    ASSERT_TRUE(run.session.waitFor(PROFILE_HELP)) << run.screen();
    run.session.pressKeys({ESCAPE});
    ASSERT_TRUE(run.session.waitFor(expectedText("exit_question"))) << run.screen();
    run.session.pressKeys({RETURN});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_any_key"))) << run.screen();
    run.session.pressKeys({RETURN});
    ASSERT_TRUE(waitForFile(run.dir, "status.txt")) << run.screen();
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
    ASSERT_TRUE(waitForFile(run.dir, "flags.txt")) << run.screen();
    EXPECT_EQ(run.dir.read("flags.txt").find(NO_FLAGS), 0U) << run.dir.read("flags.txt").substr(1);
    EXPECT_EQ(run.dir.read("pelno.ini"),
              "[Pelno]\r\nLogFile=pelno.log\r\n\r\n[default]\r\nScreenScale=Zoom\r\nScreenUpdate=30FPS\r\n"
              "KEY_UP=1E\r\nKEY_DOWN=4F\r\nKEY_LEFT=4F\r\nKEY_RIGHT=01\r\nKEY_A=E048\r\nKEY_B=E01C\r\n"
              "KEY_X=1D\r\nKEY_Y=E050\r\nKEY_L=E01D\r\nKEY_R=36\r\nKEY_START=E02A\r\nKEY_SELECT=E05D\r\n\r\n"
              "[Game]\r\nKEY_B=1D\r\n\r\n");
    expectSaneTerminal(run.dir);
}

TEST_F(KittyEndToEnd, Win32ModeTakesPrintScreensOwnCodeAndModifiersAloneAreKeys) {
    KittyRun run(programThenFlagsCommand("-win32"));
    ASSERT_NO_FATAL_FAILURE(run.toTheList());
    ASSERT_NO_FATAL_FAILURE(run.toTheKeyBindings());
    using namespace xkey;
    const std::vector<Capture> captures = {
        {"Print Screen", {}, PRINT_SCREEN, "Up   : E037"}, {"right Ctrl", {RIGHT}, RIGHT_CTRL, "A: E01D"},
        {"an arrow", {RIGHT}, UP, "L     : E048"},         {"left Alt", {DOWN}, LEFT_ALT, "R     :   38"},
        {"right Alt", {LEFT}, RIGHT_ALT, "B: E038"},       {"left Windows", {LEFT}, LEFT_WINDOWS, "Down : E05B"},
        {"Caps Lock", {DOWN}, CAPS_LOCK, "Left :   3A"},
    };
    ASSERT_NO_FATAL_FAILURE(captureAll(run, captures));
    run.session.pressKeys({DELETE});
    ASSERT_TRUE(run.session.waitFor("Left : ----")) << run.screen();
}

TEST_F(KittyEndToEnd, ATerminationDuringACapturePopsTheFlags) {
    KittyRun run(programThenFlagsCommand(""));
    ASSERT_NO_FATAL_FAILURE(run.toTheList());
    ASSERT_NO_FATAL_FAILURE(run.toTheKeyBindings());
    run.session.pressKeys({xkey::RETURN});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.screen();
    ASSERT_TRUE(waitForFile(run.dir, "pid.txt"));
    ASSERT_EQ(kill(std::stoi(run.dir.read("pid.txt")), SIGTERM), 0);
    ASSERT_TRUE(waitForFile(run.dir, "flags.txt")) << run.screen();
    EXPECT_EQ(run.dir.read("status.txt"), "status=143\n");
    EXPECT_EQ(run.dir.read("flags.txt").find(NO_FLAGS), 0U) << run.dir.read("flags.txt").substr(1);
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    expectSaneTerminal(run.dir);
}

// kitty answers the start-up question late on a cold start (it compiles its shaders
// first, for about 250 ms); here it is held stopped through the whole start-up wait, so
// that its answer comes late for certain. The captures must be exact all the same.
TEST_F(KittyEndToEnd, ACaptureIsExactWhenTheStartUpAnswerComesLate) {
    KittyRun run("while [ ! -e go ]; do sleep 0.02; done; " + programThenFlagsCommand(""));
    ASSERT_TRUE(run.session.started()) << run.session.log();
    run.session.pause();
    run.dir.write("go", "");
    ASSERT_TRUE(waitForFile(run.dir, "pid.txt"));
    // The question is the first thing the program writes (after the shell's process id,
    // which it counts too): once it writes more, its wait for the answer is over.
    const int pid = std::stoi(run.dir.read("pid.txt"));
    const auto asked = static_cast<long long>(run.dir.read("pid.txt").size() + sizeof KITTY_PROBE_QUERY - 1);
    for (int i = 0; i < 500 && processIo(pid, "wchar") <= asked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(processIo(pid, "wchar"), asked) << "the program still waits for the answer";
    run.session.resume();
    ASSERT_NO_FATAL_FAILURE(run.toTheList());
    ASSERT_NO_FATAL_FAILURE(run.toTheKeyBindings());
    using namespace xkey;
    const std::vector<Capture> captures = {
        {"right Ctrl", {}, RIGHT_CTRL, "Up   : E01D"},
        {"keypad Enter", {RIGHT}, KEYPAD_ENTER, "A: E01C"},
    };
    ASSERT_NO_FATAL_FAILURE(captureAll(run, captures));
}

}  // namespace
