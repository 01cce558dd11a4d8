// The command line of the built program: help, the version and a wrong word answer on
// the standard streams and touch nothing, with or without a terminal; a FILE named is
// the file edited and saved.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "posix/e2e.h"
#include "support/expected.h"

namespace {

// One level only, by bare name; the set makes the order of listing irrelevant.
std::set<std::string> namesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(CommandLineEndToEnd, AnswersOnTheStandardStreamsAndTouchesNothing) {
    struct Case {
        const char* arguments;
        int status;
        std::string output;  // its start
        std::string error;
    };
    const std::string usage = expectedText("usage") + std::string("\n");
    const Case cases[] = {
        {"--help", 0, usage, ""},
        {"-win32 --help", 0, usage, ""},
        {"--version", 0, "pelnocfg " PELNOCFG_VERSION "\n", ""},
        {"--bogus", 2, "", expectedText("unknown_option", "--bogus") + "\n"},
        {"-WIN32", 2, "", expectedText("unknown_option", "-WIN32") + "\n"},
        {"pelno.ini other.ini", 2, "", expectedText("more_than_one_file", "other.ini") + "\n"},
        // Words that hold escape sequences (HOSTILE) are told with their control characters as "?".
        {"\"--x$HOSTILE\"", 2, "", expectedText("unknown_option", "--x?]2;owned??[2J\xc2\xa0?") + "\n"},
        {"pelno.ini \"$HOSTILE\"", 2, "", expectedText("more_than_one_file", "?]2;owned??[2J\xc2\xa0?") + "\n"},
    };
    setenv("HOSTILE", "\x1b]2;owned\x07\xc2\x9b[2J\xc2\xa0\x7f", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir dir;
        dir.write("pelno.ini", readFixture("sample.ini"));
        // No terminal at all, the output into a pipe: the answer needs neither.
        const std::string command = "bash -c 'set -o pipefail; " + std::string(PELNOCFG_BINARY) + " " + c.arguments +
                                    " </dev/null 2>err.txt | cat >out.txt'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(dir.read("out.txt").rfind(c.output, 0), 0U) << dir.read("out.txt");
        EXPECT_EQ(dir.read("err.txt"), c.error);
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"err.txt", "out.txt", "pelno.ini"}));
        EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
    }
}

// In a terminal the answers are the same lines, and the terminal is left as it was.
TEST_P(EndToEnd, AnswersInATerminalWithoutTakingItOver) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    TmuxSession version(programCommand("--version"), dir.path().string());
    ASSERT_TRUE(waitForFile(dir, "status.txt"));
    EXPECT_EQ(dir.read("status.txt"), "status=0\n");
    EXPECT_EQ(version.capture().rfind("pelnocfg " PELNOCFG_VERSION "\n", 0), 0U) << version.capture();
    expectSaneTerminal(dir);

    // Left in place, the first run's status.txt would end the next wait at once with status=0. The
    // first session writes nothing after this, since the check above waited for stty.txt, its last
    // file.
    std::filesystem::remove(dir.path() / "status.txt");
    TmuxSession wrong(programCommand("-x"), dir.path().string());
    ASSERT_TRUE(waitForFile(dir, "status.txt"));
    EXPECT_EQ(dir.read("status.txt"), "status=2\n");
    EXPECT_NE(wrong.capture().find(expectedText("unknown_option", "-x")), std::string::npos) << wrong.capture();
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

TEST_P(EndToEnd, TheFileNamedIsTheOneReadAndSaved) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    std::filesystem::create_directories(dir.path() / "card dir");
    dir.write("card dir/Mine.ini", "[pelno]\r\n[default]\r\n");
    // The double quotes sit inside programCommand's single-quoted sh -c, so the inner shell passes
    // the path with its space as one word.
    TmuxSession session(programCommand("-win32 \"card dir/Mine.ini\""), dir.path().string());
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
    EXPECT_NE(session.capture().find(expectedText("win32_enabled")), std::string::npos) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
    session.sendKeys({"Escape"});
    // The question has to be up before Enter is sent, which takes the answer selected at first,
    // the save.
    ASSERT_TRUE(session.waitFor("Don't Save")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
    EXPECT_NE(session.capture().find("Opening Config File\nTrying card dir/Mine.ini...OK!\nParsing File...OK!"),
              std::string::npos)
        << session.capture();
    session.sendKeys({"q"});
    ASSERT_TRUE(waitForFile(dir, "status.txt"));
    EXPECT_EQ(dir.read("status.txt"), "status=0\n");
    // This differs from the text written above: [pelno] is now [Pelno] with an empty LogFile line,
    // so the file was really saved.
    EXPECT_EQ(dir.read("card dir/Mine.ini"), "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\n\r\n");
    // pelno.ini is the name tried when no FILE is given, so it shows that the default was not
    // used.
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

// With no file anywhere, the load says where it looked beyond the places it tried (the
// media folders of a user with no medium) and how to name the file; a FILE named that
// is not there gets the system's reason, on the screen and, redirected, on stderr.
TEST_P(EndToEnd, AFileNotFoundSaysWhereItLookedAndWhatToDo) {
    const std::string notFound = "\n\n" + std::string(expectedText("not_found")) +
                                 "\nPut pelno.ini into one of the places\nabove and restart.\n";
    const std::string nameIt = expectedText("name_the_file", "pelnocfg") + "\n";
    TempDir dir;
    {
        TmuxSession session(programCommand("", "env -u SUDO_USER USER=pelnocfg-nobody "), dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        const std::string screen = session.capture();
        const std::string tried = "Trying pelno.ini..." + notFound;
        const std::size_t at = screen.find(tried);
        ASSERT_NE(at, std::string::npos) << screen;
        // Something mounted right in /media is looked in instead.
        const std::string after = screen.substr(at + tried.size());
        EXPECT_TRUE(after.rfind(std::string(expectedText("no_medium")) +
                                    "\n  /media/pelnocfg-nobody\n  /run/media/pelnocfg-nobody\n  /media\n" + nameIt,
                                0) == 0 ||
                    after.rfind(expectedText("no_card", "DATA/PELNO/PELNO.INI") + "\n  /media/", 0) == 0)
            << screen;
        EXPECT_NE(after.find(nameIt), std::string::npos) << screen;
        session.sendKeys({"q"});
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
        EXPECT_EQ(dir.read("status.txt"), "status=0\n");
    }
    std::filesystem::remove(dir.path() / "status.txt");
    {
        TmuxSession session(programCommand("nosuch.ini 2>err.txt"), dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        EXPECT_NE(
            session.capture().find("Trying nosuch.ini..." + notFound + "nosuch.ini: No such file or directory\n\n"),
            std::string::npos)
            << session.capture();
        session.sendKeys({"q"});
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
        EXPECT_EQ(dir.read("err.txt"), "pelnocfg: nosuch.ini: No such file or directory\n");
    }
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"err.txt", "pid.txt", "status.txt", "stty.txt"}));
}

}  // namespace
