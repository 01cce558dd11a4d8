// The Windows build end to end: pelnocfg.exe under wine in a real terminal (tmux at
// 80x25), read with capture-pane and held to the same expectations as the terminal
// build. Ordinary keys are typed with send-keys. wine's terminal console never flags a
// key as extended and keeps a lone Escape back until the next byte, so those keys are
// put into the program's console as key events by keyinject.exe, as a keyboard would
// deliver them on Windows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

constexpr const char* LIST_HELP = "UP/DOWN Select ENTER Edit DEL Delete";
constexpr const char* NAME_HELP = "UP/DOWN Select ENTER Edit ESC Back";
constexpr const char* KEY_HELP = "ARROWS Select ENTER Set DEL Remove";

// A key as keyinject takes it: the virtual key, the scan code, the character and the
// control key state of its events, in hexadecimal.
struct InjectedKey {
    const char* name;
    const char* fields;    // "vk,scan,char,state" of the press
    const char* upFields;  // of the release
};

constexpr InjectedKey ENTER{"Enter", "d,1c,d,0", "d,1c,d,0"};
constexpr InjectedKey CONTROL_C{"Ctrl-C", "43,2e,3,8", "43,2e,3,8"};
constexpr InjectedKey ESCAPE{"Escape", "1b,1,1b,0", "1b,1,1b,0"};
constexpr InjectedKey GREY_UP{"grey Up", "26,48,0,100", "26,48,0,100"};
constexpr InjectedKey RIGHT_CTRL{"right Ctrl", "11,1d,0,104", "11,1d,0,100"};
constexpr InjectedKey GREY_INSERT{"grey Insert", "2d,52,0,100", "2d,52,0,100"};
constexpr InjectedKey F12{"F12", "7b,58,0,0", "7b,58,0,0"};
constexpr InjectedKey PAUSE{"Pause", "13,45,0,0", "13,45,0,0"};
constexpr InjectedKey PRINT_SCREEN{"Print Screen", "2c,37,0,100", "2c,37,0,100"};

bool waitForFile(const TempDir& dir, const std::string& name) {
    for (int i = 0; i < 1000; ++i) {
        if (dir.exists(name) && dir.read(name).find('\n') != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The program's name in a test's directory: keyinject finds the program's console by
// it, so each run has a name of its own.
std::string programName(const TempDir& dir) { return "pelnocfg-" + dir.path().filename().string() + ".exe"; }

// The program under wine, a copy of it in the test's directory by the name above; its
// exit status goes to status.txt. The terminal's signal characters are off as a
// Windows console has none.
std::string programCommand(const TempDir& dir, const std::string& arguments = "") {
    const std::string name = programName(dir);
    return "cp " + std::string(PELNOCFG_EXE) + " " + name + " && stty -isig && " + WINE_RUN + " ./" + name + " " +
           arguments + "; echo \"status=$?\" > status.txt; sleep 600";
}

class WineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available() || std::system("command -v wine >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "tmux or wine is not installed";
        }
    }
};

// Runs keyinject on the program of the test's directory (which is up: its screen shows).
void runKeyinject(const TempDir& dir, const char* name, const std::string& events) {
    const std::string command = std::string(WINE_RUN) + " " + KEYINJECT_EXE + " " + programName(dir) + " " + events +
                                " </dev/null >/dev/null 2>>inject.txt";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << name << " could not be put into the console: " << dir.read("inject.txt");
    }
}

// Waits until the program has read every key waiting in its console.
void awaitKeysRead(const TempDir& dir) { runKeyinject(dir, "a wait for the keys to be read", "read"); }

// Presses and releases the key in the program's console.
void injectKey(const TempDir& dir, const InjectedKey& key) {
    runKeyinject(dir, key.name, std::string("d,") + key.fields + " u," + key.upFields);
}

// A program run on a copy of a fixture, past the banner and the load, at the list.
struct WineRun {
    explicit WineRun(const std::string& fixture, const std::string& arguments = "")
        : session(programCommand(dir, arguments), prepare(dir, fixture)) {
        EXPECT_TRUE(session.waitFor("[ESCAPE] Exit", std::chrono::seconds(60))) << session.capture();
        // A key typed into the pane just after wine has started is sometimes lost (when
        // wine starts cold); an event put into the console is not.
        inject(ENTER);
        EXPECT_TRUE(session.waitFor("UP/DOWN Select ENTER Create New")) << session.capture();
    }
    static std::string prepare(const TempDir& dir, const std::string& fixture) {
        dir.write("pelno.ini", readFixture(fixture));
        return dir.path().string();
    }
    void inject(const InjectedKey& key) const { injectKey(dir, key); }
    // Resizes the program's console window; wine does not pass a resized pane on.
    void resizeConsole(int columns, int rows) const {
        runKeyinject(dir, "a resize", "size," + std::to_string(columns) + "," + std::to_string(rows));
    }
    std::string rowWith(const std::string& text) const {
        const std::string screen = session.capture();
        const std::size_t at = screen.find(text);
        if (at == std::string::npos) {
            return "";
        }
        const std::size_t start = screen.rfind('\n', at) + 1;
        return screen.substr(start, screen.find('\n', at) - start);
    }
    // Escape in the list, then the exit question's answer by its key presses.
    void leave(const std::vector<std::string>& answer) {
        inject(ESCAPE);
        ASSERT_TRUE(session.waitFor("Exit PelnoCfg:")) << session.capture();
        session.sendKeys(answer);
        ASSERT_TRUE(session.waitFor("Press any key to continue...")) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
    }

    TempDir dir;
    TmuxSession session;
};

TEST_F(WineEndToEnd, TheTypicalRunSetsButtonAAndSavesTheNormalisedForm) {
    WineRun run("e2e/typical.ini");
    run.session.sendKeys({"Down", "Enter"});
    ASSERT_TRUE(run.session.waitFor(NAME_HELP)) << run.session.capture();
    // Down three times to "Pad Up", Right to "Button A".
    run.session.sendKeys({"Down", "Down", "Down", "Right", "Enter"});
    ASSERT_TRUE(run.session.waitFor("Press Key")) << run.session.capture();
    run.session.sendKeys({"a"});
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    EXPECT_NE(run.rowWith("Up   :").find("A:   1E"), std::string::npos) << run.session.capture();
    run.inject(ESCAPE);
    ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
    run.leave({"Enter"});
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/typical.expected"));
    EXPECT_FALSE(run.dir.exists("pelnocfg.tmp"));
    // The run's console text stays in the console after the program has gone.
    EXPECT_NE(run.session.capture().find("[ESCAPE] Exit\n\nOpening Config File\nTrying C:\\data\\pelno\\pelno.ini...\n"
                                         "Trying pelno.ini...OK!\nParsing File...OK!\nRunning Editor...\n\n"
                                         "Saving configuration...OK!\n\n\nPress any key"),
              std::string::npos)
        << run.session.capture();
}

TEST_F(WineEndToEnd, ANewProfileTypedInCapitalsIsStoredInSmallLettersWithZoomAnd30Fps) {
    WineRun run("e2e/typical.ini");
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor("Profile Name:")) << run.session.capture();
    run.session.typeText("Game1");
    run.session.sendKeys({"BSpace"});
    run.session.typeText("1");
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor(NAME_HELP)) << run.session.capture();
    EXPECT_NE(run.rowWith("Name:").find("Name:       game1"), std::string::npos) << run.session.capture();
    EXPECT_NE(run.rowWith("Scale  Mode:").find("Scale  Mode:  Zoom"), std::string::npos);
    EXPECT_NE(run.rowWith("Update Mode:").find("Update Mode:  30FPS"), std::string::npos);
    run.inject(ESCAPE);
    ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
    run.leave({"Enter"});
    EXPECT_NE(run.dir.read("pelno.ini")
                  .find("[Game]\r\nKEY_B=1D\r\n\r\n[game1]\r\nScreenScale=Zoom\r\n"
                        "ScreenUpdate=30FPS\r\n\r\n"),
              std::string::npos)
        << run.dir.read("pelno.ini");
}

// The codes a PC keyboard sends, as Windows reports them and the capture corrects them.
TEST_F(WineEndToEnd, CapturesCarryTheKeyboardsOwnCodes) {
    struct Case {
        const InjectedKey* key;
        const char* shown;
    };
    struct Mode {
        const char* arguments;
        std::vector<Case> cases;
    };
    const Mode modes[] = {
        {"",
         {{&GREY_UP, "Up   : E048"},
          {&RIGHT_CTRL, "Up   : E01D"},
          {&GREY_INSERT, "Up   : E052"},
          {&F12, "Up   :   58"},
          {&ESCAPE, "Up   :   01"},
          {&PAUSE, "Up   :   1D"},
          {&PRINT_SCREEN, "Up   : E02A"}}},
        {"-win32", {{&PRINT_SCREEN, "Up   : E037"}, {&GREY_UP, "Up   : E048"}}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.arguments);
        WineRun run("e2e/typical.ini", mode.arguments);
        run.session.sendKeys({"Down", "Enter", "Down", "Down", "Down"});
        ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
        for (const Case& c : mode.cases) {
            run.session.sendKeys({"Enter"});
            ASSERT_TRUE(run.session.waitFor("Press Key")) << c.key->name << "\n" << run.session.capture();
            run.inject(*c.key);
            ASSERT_TRUE(run.session.waitFor(c.shown)) << c.key->name << "\n" << run.session.capture();
            ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << c.key->name << "\n" << run.session.capture();
        }
        // Neither the captured keys nor their releases acted on the editor: the focus is
        // still on "Pad Up", where Delete clears the binding.
        run.session.sendKeys({"Delete"});
        ASSERT_TRUE(run.session.waitFor("Up   : ----")) << run.session.capture();
    }
}

// wine's terminal console stops reading the terminal after a Ctrl-C typed there, so
// Ctrl-C comes as the key event Windows gives.
TEST_F(WineEndToEnd, ControlCIsAKeyInTheExitQuestion) {
    WineRun run("e2e/typical.ini");
    run.inject(ESCAPE);
    ASSERT_TRUE(run.session.waitFor("Exit PelnoCfg:")) << run.session.capture();
    run.session.sendKeys({"Right"});
    run.inject(CONTROL_C);
    run.session.sendKeys({"C-z", "C-\\", "Enter"});
    ASSERT_TRUE(run.session.waitFor("Saving configuration...OK!")) << run.session.capture();
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(run.dir, "status.txt"));
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
}

TEST_F(WineEndToEnd, ATooSmallConsoleIsToldTheSize) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programCommand(dir), dir.path().string(), 60, 20);
    ASSERT_TRUE(session.waitFor("at least 80x25", std::chrono::seconds(60))) << session.capture();
    EXPECT_NE(session.capture().find("60x20"), std::string::npos) << session.capture();
    // Keys meanwhile act on nothing the user cannot see.
    injectKey(dir, ENTER);
    awaitKeysRead(dir);
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

TEST_F(WineEndToEnd, AResizedConsoleShowsTheNoticeThenTheScreenIntact) {
    WineRun run("e2e/typical.ini");
    run.inject(ESCAPE);
    ASSERT_TRUE(run.session.waitFor("Exit PelnoCfg:")) << run.session.capture();
    const std::string before = run.session.capture();
    run.resizeConsole(60, 20);
    ASSERT_TRUE(run.session.waitFor("at least 80x25")) << run.session.capture();
    EXPECT_NE(run.session.capture().find("60x20"), std::string::npos) << run.session.capture();
    // A key meanwhile acts on nothing the user cannot see: the question is still open.
    run.inject(ENTER);
    awaitKeysRead(run.dir);
    run.resizeConsole(80, 25);
    ASSERT_TRUE(run.session.waitForGone("at least 80x25")) << run.session.capture();
    ASSERT_TRUE(run.session.waitFor("Exit PelnoCfg:")) << run.session.capture();
    EXPECT_EQ(run.session.capture(), before);
    run.session.sendKeys({"Right", "Right", "Enter"});
    ASSERT_TRUE(run.session.waitFor("ENTER Create New")) << run.session.capture();
    EXPECT_FALSE(run.session.capture().find("Saving") != std::string::npos);
}

// The console closed while the editor is open (the tmux pane goes, as a console window
// closed by its X): the program ends and pelno.ini is as it was.
TEST_F(WineEndToEnd, ClosingTheConsoleEndsTheProgramAndLeavesTheFileAlone) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    auto session = std::make_unique<TmuxSession>(programCommand(dir), dir.path().string());
    ASSERT_TRUE(session->waitFor("[ESCAPE] Exit", std::chrono::seconds(60))) << session->capture();
    injectKey(dir, ENTER);
    ASSERT_TRUE(session->waitFor("UP/DOWN Select ENTER Create New")) << session->capture();
    session->sendKeys({"Down", "Enter", "Down", "Down", "Down", "Delete"});
    ASSERT_TRUE(session->waitFor("Up   : ----")) << session->capture();
    session = nullptr;
    // "[p]" keeps the pattern from matching the shell that runs pgrep.
    const std::string running = "pgrep -f '[p]" + programName(dir).substr(1) + "' >/dev/null";
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = std::system(running.c_str()) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ended) << "the program outlived its console";
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
}

TEST_F(WineEndToEnd, WithoutAConsoleItSaysWhyAndTouchesNothing) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    const std::string command = std::string(WINE_RUN) + " " + PELNOCFG_EXE + " </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(dir.read("err.txt").find("must be a console"), std::string::npos) << dir.read("err.txt");
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
}

}  // namespace
