// What the program does with the terminal it is given, in tmux: the rows it shows on
// terminals lower than the screen, the way out of the size notice, the window title,
// pastes, and the key strings of the terminal type's entry.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "posix/e2e.h"

namespace {

constexpr const char* LIST_READY = "UP/DOWN Select ENTER Create New";
constexpr const char* NAME_HELP = "UP/DOWN Select ENTER Edit ESC Back";

std::vector<std::string> lines(const std::string& screen) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = screen.find('\n'); end != std::string::npos; end = screen.find('\n', start)) {
        out.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The screens of one walk through the program (the banner, the list, the editor) in a
// terminal of these rows.
std::vector<std::string> walkScreens(int rows) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programCommand(), dir.path().string(), 80, rows);
    std::vector<std::string> screens;
    EXPECT_TRUE(session.waitFor("[ESCAPE] Exit")) << session.capture();
    screens.push_back(session.capture());
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    screens.push_back(session.capture());
    session.sendKeys({"Down", "Enter", "Tab"});
    EXPECT_TRUE(session.waitFor("Touch Pad Mouse Options:")) << session.capture();
    screens.push_back(session.capture());
    return screens;
}

// At 80x23 the banner shows from its first row, and the list and the editor are rows 2
// to 24 of the 80x25 screen: the title row above the frame and the empty last row go.
TEST_F(EndToEndAtOneSize, At23RowsTheEditorScreensAreRows2To24) {
    const std::vector<std::string> full = walkScreens(25);
    const std::vector<std::string> low = walkScreens(23);
    ASSERT_EQ(full.size(), 3U);
    ASSERT_EQ(low.size(), 3U);
    const std::vector<std::string> banner = lines(low[0]);
    ASSERT_EQ(banner.size(), 23U);
    EXPECT_EQ(banner[0], "Pelno Configuration Utility 1.05") << low[0];
    for (std::size_t i = 1; i < full.size(); ++i) {
        const std::vector<std::string> whole = lines(full[i]);
        ASSERT_EQ(whole.size(), 25U);
        EXPECT_NE(whole[0].find_first_not_of(' '), std::string::npos) << "row 1 holds the title";
        EXPECT_EQ(whole[24], "") << "row 25 is empty";
        EXPECT_EQ(lines(low[i]), std::vector<std::string>(whole.begin() + 1, whole.end() - 1)) << low[i];
    }
}

// Ctrl-C at the notice leaves without saving: the file as it was, no backup, the
// terminal back, the run's status that of an interrupt.
TEST_F(EndToEndAtOneSize, ControlCAtTheSizeNoticeLeavesWithoutSaving) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programCommand(), dir.path().string(), 80, 25);
    ASSERT_TRUE(session.waitFor("[ESCAPE] Exit")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    ASSERT_TRUE(dir.exists("pelnocfg.tmp"));
    session.sendKeys({"Delete", "Enter"});  // a change that must not be saved
    session.resize(30, 20);
    ASSERT_TRUE(session.waitFor("Ctrl-C")) << session.capture();
    // The words are wrapped at the window's width, never cut.
    for (const std::string& line : lines(session.capture())) {
        EXPECT_LE(line.size(), 30U) << line;
        EXPECT_TRUE(line.empty() || line.back() != '-') << line;
    }
    EXPECT_EQ(session.capture().rfind("pelnocfg needs a terminal of\nat least 80x23 characters;\nthis one is 30x20. "
                                      "Please make\nit larger, or press Ctrl-C to\nleave without saving.\n",
                                      0),
              0U)
        << session.capture();
    session.sendKeys({"C-c"});
    ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
    EXPECT_EQ(dir.read("status.txt"), "status=130\n");
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    expectSaneTerminal(dir);
}

// The title shows the file while the editor runs; the one before comes back at the end,
// and after a termination signal too.
TEST_F(EndToEndAtOneSize, TheTitleNamesTheFileAndTheOldOneComesBack) {
    for (const char* ending : {"leave", "SIGTERM"}) {
        SCOPED_TRACE(ending);
        TempDir dir;
        dir.write("pelno.ini", readFixture("e2e/typical.ini"));
        TmuxSession session("printf '\\033]2;before\\007'; " + programCommand(), dir.path().string());
        ASSERT_TRUE(session.waitFor("[ESCAPE] Exit")) << session.capture();
        EXPECT_EQ(session.paneTitle(), "before");
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
        EXPECT_EQ(session.paneTitle(), "pelnocfg - " + dir.path().string() + "/pelno.ini");
        if (std::string(ending) == "leave") {
            session.sendKeys({"Escape"});
            ASSERT_TRUE(session.waitFor("Exit PelnoCfg:")) << session.capture();
            session.sendKeys({"Right", "Enter"});
            ASSERT_TRUE(session.waitFor("Press any key to continue...")) << session.capture();
            session.sendKeys({"Enter"});
        } else {
            ASSERT_TRUE(waitForFile(dir, "pid.txt"));
            kill(std::stoi(dir.read("pid.txt")), SIGTERM);
        }
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
        EXPECT_EQ(session.paneTitle(), "before");
    }
}

// A paste is no keys: in the list its line ends and Escapes do nothing; in the name
// prompt only its printable characters are typed.
TEST_F(EndToEndAtOneSize, APasteTypesOnlyItsPrintableCharactersAndOnlyIntoTheNamePrompt) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programCommand(), dir.path().string());
    ASSERT_TRUE(session.waitFor("[ESCAPE] Exit")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    const std::string list = session.capture();
    session.paste("abc\r\x1b\x1b\r");
    // Up is typed after the paste: once it shows, the paste was read.
    session.sendKeys({"Down"});
    ASSERT_TRUE(session.waitFor("UP/DOWN Select ENTER Edit DEL Delete")) << session.capture();
    session.sendKeys({"Up"});
    ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    EXPECT_EQ(session.capture(), list);
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Profile Name:")) << session.capture();
    session.paste("Ga\tm\x1b\re\x7f\r");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(NAME_HELP)) << session.capture();
    EXPECT_NE(session.capture().find("Name:       game"), std::string::npos) << session.capture();
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
}

// A terminal type whose entry sends its own sequence for Up, one that begins with
// Shift-Tab's: the program reads it as Up, and the usual sequences for the keys the
// entry names otherwise still work.
TEST_F(EndToEndAtOneSize, ATerminalTypesOwnKeyStringsAreRead) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    dir.write("pelnotest.src", "pelnotest|xterm whose Up sends CSI Z u,\n\tkcuu1=\\E[Zu, use=xterm-256color,\n");
    const std::string terminfo = (dir.path() / "terminfo").string();
    const std::string compile =
        "tic -x -o " + shellQuote(terminfo) + " " + shellQuote((dir.path() / "pelnotest.src").string());
    if (std::system((compile + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "tic cannot compile a terminfo entry here";
    }
    TmuxSession session(programCommand("", "env TERM=pelnotest TERMINFO=" + shellQuote(terminfo) + " "),
                        dir.path().string());
    ASSERT_TRUE(session.waitFor("[ESCAPE] Exit")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    session.sendKeys({"Down"});
    ASSERT_TRUE(session.waitFor("UP/DOWN Select ENTER Edit DEL Delete")) << session.capture();
    session.typeText("\x1b[Zu");
    ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    session.sendKeys({"Down", "Down", "Up"});
    ASSERT_TRUE(session.waitFor("UP/DOWN Select ENTER Edit DEL Delete")) << session.capture();
    session.sendKeys({"Up"});
    ASSERT_TRUE(session.waitFor(LIST_READY)) << session.capture();
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
}

}  // namespace
