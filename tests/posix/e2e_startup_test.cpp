// The built program in a real terminal (tmux at 80x25): the banner, the reader's texts
// on the real screen, and the terminal as sane as before after the last key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "posix/e2e.h"
#include "support/expected.h"

namespace {

// Runs once for each terminal height given in the instantiation at the end of the file.
TEST_P(EndToEnd, BannerLoadAndASaneTerminalAfterTheLastKey) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    TmuxSession session(programCommand(), dir.path().string());
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
    const std::string banner = session.capture();
    // Searching backwards from position 0 can match only at position 0, so this checks that the
    // screen starts with the title line.
    EXPECT_EQ(banner.rfind(expectedText("title") + std::string("\n"), 0), 0U) << banner;
    EXPECT_NE(banner.find("This Program is still in beta\nstate and may contain errors."), std::string::npos);

    // "x" and "Up" must leave the banner standing; only the Enter after them may open the list.
    session.sendKeys({"x", "Up", "Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("Don't Save")) << session.capture();
    // The question opens on "Save", so Right has to come before Enter for the file to stay
    // untouched.
    session.sendKeys({"Right", "Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
    const std::string loaded = session.capture();
    // One unbroken string is searched for, so any remnant of the list screen between the banner,
    // the load log and the last prompt would fail the test.
    EXPECT_NE(loaded.find(expectedText("banner_exit") + std::string("\n\n") + expectedFile("load_log.txt") + "\n\n" +
                          expectedText("press_any_key")),
              std::string::npos)
        << loaded;
    // "Don't Save": the file as it was, the backup gone.
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));

    // A letter instead of Enter, since the prompt promises that any key will do.
    session.sendKeys({"q"});
    ASSERT_TRUE(waitForFile(dir, "status.txt"));
    EXPECT_EQ(dir.read("status.txt"), "status=0\n");
    expectSaneTerminal(dir);
    // The run's console text stays on the terminal after the program has gone.
    EXPECT_NE(session.capture().find(expectedText("press_any_key")), std::string::npos);
}

// Enter typed before the program has started is read during the start-up question to
// the terminal; it still takes the user past the banner.
TEST_P(EndToEnd, AKeyTypedBeforeTheBannerIsNotLost) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    // The program starts once the test has opened and closed the pipe "go".
    ASSERT_EQ(mkfifo("go", 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, so cat holds the shell back while
    // Enter is typed.
    TmuxSession session("cat go >/dev/null; " + programCommand(), dir.path().string());
    // The shell's descriptor 0 links to the pane's terminal device, whose input queue can then be
    // checked from outside.
    const std::string terminal = std::filesystem::read_symlink("/proc/" + std::to_string(session.panePid()) + "/fd/0");
    session.sendKeys({"Enter"});
    // tmux may deliver the key after sendKeys has returned, so this polls for up to 500 x 20 ms,
    // about 10 seconds.
    for (int i = 0; i < 500 && unreadInput(terminal) < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(unreadInput(terminal), 1) << "Enter is not waiting on the terminal";
    // Closing the only writer gives cat its end of file, and the shell goes on to the program.
    close(open("go", O_WRONLY | O_CLOEXEC));
    // No further key is sent, so only the early Enter can have brought up the list.
    ASSERT_TRUE(session.waitFor(expectedText("create_help"), std::chrono::seconds(5))) << session.capture();
}

TEST_P(EndToEnd, ATooSmallTerminalIsToldTheSizeAndTheScreenComesBackWhenResized) {
    TempDir dir;
    TmuxSession session(programCommand(), dir.path().string(), 60, 20);
    ASSERT_TRUE(session.waitFor(expectedText("terminal_size_notice"))) << session.capture();
    EXPECT_NE(session.capture().find("60x20"), std::string::npos) << session.capture();
    // Only the window changes here and no key is typed: the resize alone must bring up the banner.
    session.resize(80, rows());
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
    // Escape at the banner ends the run before the list is ever opened, so no backup may be found
    // afterwards.
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor(expectedText("press_any_key")));
    session.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(dir, "status.txt"));
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    expectSaneTerminal(dir);
}

TEST_P(EndToEnd, AnUnknownOrUnusableTerminalTypeIsToldAndNothingIsTouched) {
    struct Case {
        const char* type;
        const char* said;
    };
    for (const Case& c :
         {Case{"no-such-terminal", "pelnocfg: the terminal type \"no-such-terminal\" is not known to terminfo\n"},
          Case{"dumb", "pelnocfg: the terminal type \"dumb\" cannot place the cursor on the screen\n"},
          // A type that holds a title's escape sequence is told with its control characters as "?".
          Case{"\"$(printf 'x\\033]2;owned\\007')\"",
               "pelnocfg: the terminal type \"x?]2;owned?\" is not known to terminfo\n"}}) {
        SCOPED_TRACE(c.type);
        TempDir dir;
        dir.write("pelno.ini", readFixture("sample.ini"));
        TmuxSession session("TERM=" + std::string(c.type) + " " + programCommand("2>err.txt"), dir.path().string());
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
        EXPECT_EQ(dir.read("status.txt"), "status=1\n");
        EXPECT_EQ(dir.read("err.txt"), c.said);
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
        EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
    }
}

// Terminal types of our own, compiled into a TERMINFO folder of the test's.
std::string terminalTypes(const TempDir& dir, const std::string& type, const std::string& strings) {
    dir.write("types.src", type + "|a crafted type,\n\t" + strings + " use=screen,\n");
    const std::string compile = "tic -x -o " + (dir.path() / "terminfo").string() + " types.src 2>/dev/null";
    EXPECT_EQ(std::system(compile.c_str()), 0);
    return "TERMINFO=" + (dir.path() / "terminfo").string() + " TERM=" + type + " ";
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A cursor address or colour that asks for strings where the painter gives numbers,
// which terminfo's formatter would read as pointers, and strings longer than the room
// the signal handlers put the terminal back from: refused before the terminal is touched.
TEST_P(EndToEnd, ATerminalTypeThePainterCannotUseSafelyIsRefused) {
    struct Case {
        const char* type;
        std::string entry;
        const char* said;
    };
    const Case cases[] = {
        {"pelnocfg-cup", "cup=\\E[%p1%s;%p2%sH,",
         "pelnocfg: the terminal type \"pelnocfg-cup\" has a cup that asks for text where a number goes\n"},
        {"pelnocfg-setaf", "setaf=\\E[3%p1%:-3sm,",
         "pelnocfg: the terminal type \"pelnocfg-setaf\" has a setaf that asks for text where a number goes\n"},
        {"pelnocfg-long", "sgr0=" + repeated("\\E[m", 1400) + ", rmcup=" + repeated("\\E[m", 1400) + "\\E[?1049l,",
         "pelnocfg: the terminal type \"pelnocfg-long\" has strings too long to put the terminal back with "
         "(rmcup)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TempDir dir;
        dir.write("pelno.ini", readFixture("sample.ini"));
        TmuxSession session(terminalTypes(dir, c.type, c.entry) + programCommand("2>err.txt"), dir.path().string());
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
        EXPECT_EQ(dir.read("status.txt"), "status=1\n");
        EXPECT_EQ(dir.read("err.txt"), c.said);
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
        EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
        EXPECT_FALSE(session.alternateScreen());
        expectSaneTerminal(dir);
    }
}

// An sgr0 of 990 bytes beside bracketed paste: the terminal is put back whole, the
// alternate screen left, at the end and after a signal.
TEST_P(EndToEnd, LongStringsOfATerminalTypeAreAllPutBack) {
    for (const int signalNumber : {0, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        TempDir dir;
        dir.write("pelno.ini", readFixture("sample.ini"));
        const std::string type =
            terminalTypes(dir, "pelnocfg-sgr0", "BD=\\E[?2004l, BE=\\E[?2004h, sgr0=" + repeated("\\E[m", 330) + ",");
        TmuxSession session(type + programCommand(), dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
        EXPECT_TRUE(session.alternateScreen());
        if (signalNumber == 0) {
            session.sendKeys({"Escape"});
            ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
            session.sendKeys({"Enter"});
        } else {
            ASSERT_EQ(kill(std::stoi(dir.read("pid.txt")), signalNumber), 0);
        }
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
        EXPECT_FALSE(session.alternateScreen());
        expectSaneTerminal(dir);
    }
}

TEST_P(EndToEnd, ATerminalThatPadsItsStringsShowsTheSameScreen) {
    // vt100's strings carry padding ("$<5>"): it must never show, nor shift what follows.
    std::string screens[2];
    // The empty prefix keeps the terminal type tmux sets, and its screen is the reference for the
    // vt100 run.
    const char* types[] = {"", "TERM=vt100 "};
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        dir.write("pelno.ini", readFixture("sample.ini"));
        TmuxSession session(types[i] + programCommand(), dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
        // Down and Enter open the first profile, and the second Down moves to a field whose help
        // line is the one awaited.
        session.sendKeys({"Down", "Enter", "Down"});
        ASSERT_TRUE(session.waitFor("LEFT/RIGHT Change")) << session.capture();
        screens[i] = session.capture();
    }
    EXPECT_EQ(screens[1].find("$<"), std::string::npos) << screens[1];
    EXPECT_EQ(screens[1], screens[0]);
}

TEST_P(EndToEnd, WithoutATerminalItSaysWhyAndTouchesNothing) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    // This runs without tmux, with neither input nor output on a terminal; the message is read
    // from err.txt.
    const std::string command = std::string(PELNOCFG_BINARY) + " </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    // system() returns a wait status, and WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(dir.read("err.txt").find("must be a terminal"), std::string::npos) << dir.read("err.txt");
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
}

// The one instantiation of the end-to-end tests of every file.
INSTANTIATE_TEST_SUITE_P(Terminal, EndToEnd, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& size) { return "80x" + std::to_string(size.param); });

}  // namespace
