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
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "posix/tmux_session.h"
#include "support/expected.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

const char* const LIST_HELP = expectedText("list_help");
const char* const NAME_HELP = expectedText("name_help");
const char* const KEY_HELP = expectedText("key_help");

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

// Waits until the pane's title is title (the console sends it to the terminal when it
// changes).
bool waitForTitle(const TmuxSession& session, const std::string& title) {
    for (int i = 0; i < 500; ++i) {
        if (session.paneTitle() == title) {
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

enum class Start { AtTheList, AtTheBanner };

// A program run on a copy of a fixture, past the banner and the load, at the list (or
// just started, for a scenario, which goes on from the banner itself).
struct WineRun {
    explicit WineRun(const std::string& fixture, const std::string& arguments = "", Start start = Start::AtTheList)
        : session(programCommand(dir, arguments), prepare(dir, fixture)) {
        if (start == Start::AtTheBanner) {
            return;
        }
        EXPECT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
        // A key typed into the pane just after wine has started is sometimes lost (when
        // wine starts cold); an event put into the console is not.
        inject(ENTER);
        EXPECT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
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
    std::string rowWith(const std::string& text) const { return session.rowWith(text); }
    // Escape in the list, then the exit question's answer by its key presses.
    void leave(const std::vector<std::string>& answer) {
        inject(ESCAPE);
        ASSERT_TRUE(session.waitFor(expectedText("exit_question"))) << session.capture();
        session.sendKeys(answer);
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
    }

    TempDir dir;
    TmuxSession session;
};

// A scenario played in the program's console: Escape, Enter and Ctrl-C go in as key
// events (wine keeps a lone Escape back, a key typed just after wine has started is
// sometimes lost, and the terminal's Ctrl-C would be wine's to handle), the other keys
// are typed; a wait may last as long as wine's start.
class WineScenarioPlayer : public TmuxScenarioPlayer {
public:
    explicit WineScenarioPlayer(WineRun& run) : TmuxScenarioPlayer(run.session, std::chrono::seconds(60)), run_(run) {}
    void pressKey(const std::string& key) override {
        if (key == "Escape" || key == "Enter" || key == "Ctrl-C") {
            run_.inject(key == "Escape" ? ESCAPE : key == "Enter" ? ENTER : CONTROL_C);
        } else {
            TmuxScenarioPlayer::pressKey(key);
        }
    }

private:
    WineRun& run_;
};

TEST_F(WineEndToEnd, TheTypicalRunSetsButtonAAndSavesTheNormalisedForm) {
    const Scenario& typical = scenario("typical");
    WineRun run(typical.fixture, "", Start::AtTheBanner);
    WineScenarioPlayer player(run);
    ASSERT_TRUE(playScenario(typical, player));
    ASSERT_TRUE(waitForFile(run.dir, "status.txt")) << run.session.capture();
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture(typical.saves));
    EXPECT_FALSE(run.dir.exists("pelnocfg.tmp"));
    // The run's console text stays in the console after the program has gone.
    EXPECT_NE(
        run.session.capture().find(expectedText("banner_exit") + std::string("\n\n") + expectedFile("load_log.txt") +
                                   "\n" + expectedText("saved") + "\n\n\n" + expectedText("press_any_key")),
        std::string::npos)
        << run.session.capture();
}

TEST_F(WineEndToEnd, ANewProfileTypedInCapitalsIsStoredInSmallLettersWithZoomAnd30Fps) {
    const Scenario& newProfile = scenario("new_profile");
    WineRun run(newProfile.fixture, "", Start::AtTheBanner);
    WineScenarioPlayer player(run);
    ASSERT_TRUE(playScenario(newProfile, player));
    ASSERT_TRUE(waitForFile(run.dir, "status.txt")) << run.session.capture();
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture(newProfile.saves));
}

// The sample file the release ships, beside the fixtures.
const char* const SAMPLE = "../../examples/pelno.ini";

TEST_F(WineEndToEnd, TheSampleFilesKeyNamesShowAsInTheTerminal) {
    WineRun run(SAMPLE);
    run.session.sendKeys({"Down"});
    ASSERT_TRUE(run.session.waitFor("Select    39  Space")) << run.session.capture();
    EXPECT_EQ(run.session.capture(), expectedFile("sample_list.txt"));
    run.leave({"Right", "Enter"});
}

TEST_F(WineEndToEnd, TypingFindsInsertCopiesAndTwoButtonsOnOneKeyAreMarked) {
    WineRun run(SAMPLE);
    run.session.typeText("sh");
    ASSERT_TRUE(run.session.waitFor("Name:       shooter")) << run.session.capture();
    EXPECT_NE(run.rowWith("Find:").find("Find: sh "), std::string::npos) << run.session.capture();
    run.inject(GREY_INSERT);
    ASSERT_TRUE(run.session.waitFor(expectedText("profile_name"))) << run.session.capture();
    run.session.typeText("copy");
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor("Name:       copy")) << run.session.capture();
    // In the copy, Button B takes the key of Button A (39, the space bar).
    run.session.sendKeys({"Enter", "Down", "Down", "Down", "Right", "Down", "Enter"});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.session.capture();
    run.session.sendKeys({"Space"});
    ASSERT_TRUE(run.session.waitFor("Also bound to Button A")) << run.session.capture();
    EXPECT_NE(run.session.capture().find("A         39  Space      = B"), std::string::npos) << run.session.capture();
    EXPECT_NE(run.session.capture().find("B         39  Space      = A"), std::string::npos);
    run.inject(ESCAPE);
    ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
    run.leave({"Enter"});
    const std::string saved = run.dir.read("pelno.ini");
    EXPECT_NE(saved.find("[copy]\r\nScreenScale=Scale\r\nScreenUpdate=60FPS\r\nKEY_UP=11\r\nKEY_DOWN=1F\r\n"
                         "KEY_LEFT=1E\r\nKEY_RIGHT=20\r\nKEY_A=39\r\nKEY_B=39\r\nTPMTap=FALSE\r\n\r\n"),
              std::string::npos)
        << saved;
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
            ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << c.key->name << "\n" << run.session.capture();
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
    const Scenario& controlKeys = scenario("control_keys");
    WineRun run(controlKeys.fixture, "", Start::AtTheBanner);
    WineScenarioPlayer player(run);
    ASSERT_TRUE(playScenario(controlKeys, player));
    ASSERT_TRUE(waitForFile(run.dir, "status.txt")) << run.session.capture();
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
}

TEST_F(WineEndToEnd, ATooSmallConsoleIsToldTheSize) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programCommand(dir), dir.path().string(), 60, 20);
    ASSERT_TRUE(session.waitFor(expectedText("size_notice"), std::chrono::seconds(60))) << session.capture();
    // The notice's second row may come a moment after its first.
    EXPECT_TRUE(session.waitFor("this one is 60x20.")) << session.capture();
    // Keys meanwhile act on nothing the user cannot see.
    injectKey(dir, ENTER);
    awaitKeysRead(dir);
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

TEST_F(WineEndToEnd, AResizedConsoleShowsTheNoticeThenTheScreenIntact) {
    WineRun run("e2e/typical.ini");
    run.inject(ESCAPE);
    ASSERT_TRUE(run.session.waitFor(expectedText("exit_question"))) << run.session.capture();
    const std::string before = run.session.capture();
    run.resizeConsole(60, 20);
    ASSERT_TRUE(run.session.waitFor(expectedText("size_notice"))) << run.session.capture();
    EXPECT_TRUE(run.session.waitFor("this one is 60x20.")) << run.session.capture();
    // A key meanwhile acts on nothing the user cannot see: the question is still open.
    run.inject(ENTER);
    awaitKeysRead(run.dir);
    run.resizeConsole(80, 25);
    ASSERT_TRUE(run.session.waitForGone(expectedText("size_notice"))) << run.session.capture();
    ASSERT_TRUE(run.session.waitFor(expectedText("exit_question"))) << run.session.capture();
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
    ASSERT_TRUE(session->waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session->capture();
    injectKey(dir, ENTER);
    ASSERT_TRUE(session->waitFor(expectedText("create_help"))) << session->capture();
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
    // Nothing was written: the backup went with the program, as "Don't Save" would remove it.
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

// While the editor runs, the console's title names the file by its full path, in a folder
// named outside the ANSI code page too; the title the console had comes back at the end.
TEST_F(WineEndToEnd, TheTitleNamesTheFileWhileTheEditorRuns) {
    TempDir dir;
    const std::string folder = "\xce\x94\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae";  // Greek
    const std::filesystem::path place = dir.path() / folder;
    std::filesystem::create_directory(place);
    dir.write(folder + "/pelno.ini", readFixture("e2e/typical.ini"));
    // cmd's "title" gives the console a title of its own before the program starts.
    const std::string name = programName(dir);
    const std::string command = "cp " + std::string(PELNOCFG_EXE) + " " + name + " && stty -isig && " + WINE_RUN +
                                " cmd /c 'title before& " + name + "'; echo \"status=$?\" > status.txt; sleep 600";
    TmuxSession session(command, place.string());
    ASSERT_TRUE(session.waitFor("[ESCAPE] Exit", std::chrono::seconds(60))) << session.capture();
    EXPECT_TRUE(waitForTitle(session, "before")) << session.paneTitle();
    injectKey(dir, ENTER);
    ASSERT_TRUE(session.waitFor("UP/DOWN Select ENTER Create New")) << session.capture();
    std::string windowsPath = "Z:" + place.string() + "\\pelno.ini";
    for (char& c : windowsPath) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_TRUE(waitForTitle(session, "pelnocfg - " + windowsPath)) << session.paneTitle();
    // Don't Save: the backup goes, and the title from before comes back.
    injectKey(dir, ESCAPE);
    ASSERT_TRUE(session.waitFor("Exit PelnoCfg:")) << session.capture();
    session.sendKeys({"Right", "Enter"});
    ASSERT_TRUE(session.waitFor("Press any key to continue...")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(dir, folder + "/status.txt")) << session.capture();
    EXPECT_EQ(dir.read(folder + "/status.txt"), "status=0\n");
    EXPECT_TRUE(waitForTitle(session, "before")) << session.paneTitle();
    EXPECT_FALSE(std::filesystem::exists(place / "pelnocfg.tmp"));
    EXPECT_EQ(dir.read(folder + "/pelno.ini"), readFixture("e2e/typical.ini"));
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

// ---- The command line and the card ----

TEST_F(WineEndToEnd, HelpVersionAndWrongWordsAnswerOnTheStandardStreams) {
    struct Case {
        const char* arguments;
        int status;
        std::string output;  // its start; the C runtime's text streams end lines with CR LF
        std::string error;
    };
    const std::string usage = expectedText("usage") + std::string("\r\n");
    const Case cases[] = {
        {"--help", 0, usage, ""},
        {"/?", 0, usage, ""},
        {"--version", 0, "pelnocfg " PELNOCFG_VERSION "\r\n", ""},
        {"/x", 2, "", expectedText("unknown_option", "/x") + "\r\n"},
        {"pelno.ini other.ini", 2, "", expectedText("more_than_one_file", "other.ini") + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir dir;
        dir.write("pelno.ini", readFixture("e2e/typical.ini"));
        const std::string command =
            std::string(WINE_RUN) + " " + PELNOCFG_EXE + " " + c.arguments + " </dev/null >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(dir.read("out.txt").rfind(c.output, 0), 0U) << dir.read("out.txt");
        EXPECT_EQ(dir.read("err.txt"), c.error);
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
        EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    }
}

// The program in tmux in the test's directory (its exit status in status.txt), with
// the arguments given and the environment before it.
std::string programIn(const TempDir& dir, const std::string& arguments, const std::string& environment = "") {
    const std::string name = programName(dir);
    return "cp " + std::string(PELNOCFG_EXE) + " " + name + " && stty -isig && " + environment + " " + WINE_RUN +
           " ./" + name + " " + arguments + "; echo \"status=$?\" > status.txt; sleep 600";
}

// From the banner to the list, then out with Save and the last key.
void runAndSave(const TempDir& dir, TmuxSession& session) {
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
    injectKey(dir, ENTER);
    ASSERT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
    injectKey(dir, ESCAPE);
    ASSERT_TRUE(session.waitFor(expectedText("exit_question"))) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
}

constexpr const char* NAMED_BEFORE = "[pelno]\r\n[default]\r\n";
constexpr const char* NAMED_SAVED = "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\n\r\n";

TEST_F(WineEndToEnd, TheFileNamedIsTheOneReadAndSaved) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    std::filesystem::create_directory(dir.path() / "sub");
    dir.write("sub/Mine.ini", NAMED_BEFORE);
    TmuxSession session(programIn(dir, "-win32 'sub\\Mine.ini'"), dir.path().string());
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
    EXPECT_NE(session.capture().find(expectedText("win32_enabled")), std::string::npos);
    runAndSave(dir, session);
    EXPECT_NE(session.capture().find("Opening Config File\nTrying sub\\Mine.ini...OK!"), std::string::npos)
        << session.capture();
    EXPECT_EQ(dir.read("status.txt"), "status=0\n");
    EXPECT_EQ(dir.read("sub/Mine.ini"), NAMED_SAVED);
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

// The card prefix's drive letters: E: and on to each folder given, in a prefix of its
// own (the other tests' prefix must not see them). The prefix's server is stopped so
// that the next program reads the new drives.
void mapDrives(const std::vector<std::string>& folders) {
    const std::string prefix = WINE_CARD_PREFIX;
    setenv("PELNOCFG_WINEPREFIX", prefix.c_str(), 1);
    ASSERT_EQ(std::system((std::string(WINE_RUN) + " cmd /c exit </dev/null >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system(("WINEPREFIX=" + prefix + " wineserver -k; WINEPREFIX=" + prefix + " wineserver -w").c_str()),
              0);
    for (char letter = 'e'; letter <= 'h'; ++letter) {
        std::filesystem::remove(prefix + "/dosdevices/" + letter + ":");
    }
    char letter = 'e';
    for (const std::string& folder : folders) {
        std::filesystem::create_directory_symlink(folder, prefix + "/dosdevices/" + letter++ + ":");
    }
}

void makeCard(const TempDir& dir, const std::string& card, const std::string& inside) {
    std::filesystem::create_directories(dir.path() / card / std::filesystem::path(inside).parent_path());
    dir.write(card + "/" + inside, NAMED_BEFORE);
}

// One card on a drive letter is found when the usual places hold nothing, and edited;
// with two, the program names both and opens neither.
TEST_F(WineEndToEnd, TheCardIsFoundOnADriveAndTwoCardsAreNamed) {
    TempDir dir;
    makeCard(dir, "cardE", "Data/pelno/PELNO.ini");
    makeCard(dir, "cardF", "DATA/PELNO/pelno.ini");
    const std::string command = programIn(dir, "", std::string("PELNOCFG_WINEPREFIX=") + WINE_CARD_PREFIX);
    {
        mapDrives({(dir.path() / "cardE").string()});
        TmuxSession session(command, dir.path().string());
        runAndSave(dir, session);
        EXPECT_NE(session.capture().find("Trying pelno.ini...\nTrying E:\\Data\\pelno\\PELNO.ini...OK!"),
                  std::string::npos)
            << session.capture();
        EXPECT_EQ(dir.read("cardE/Data/pelno/PELNO.ini"), NAMED_SAVED);
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    }
    std::filesystem::remove(dir.path() / "status.txt");
    {
        mapDrives({(dir.path() / "cardE").string(), (dir.path() / "cardF").string()});
        TmuxSession session(command, dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
        injectKey(dir, ENTER);
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        EXPECT_NE(session.capture().find("Error: Config File found on several cards:\n"
                                         "  E:\\Data\\pelno\\PELNO.ini\n  F:\\DATA\\PELNO\\pelno.ini\n"
                                         "Name the one to edit on the command line:\npelnocfg FILE"),
                  std::string::npos)
            << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
        EXPECT_EQ(dir.read("status.txt"), "status=0\n");
        EXPECT_EQ(dir.read("cardF/DATA/PELNO/pelno.ini"), NAMED_BEFORE);
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    }
    mapDrives({});
    unsetenv("PELNOCFG_WINEPREFIX");
}

// With no file anywhere the drives looked on are named, and how to name the file; a FILE
// named that is not there gets the system's reason.
TEST_F(WineEndToEnd, AFileNotFoundNamesTheDrivesLookedOnAndTheReason) {
    TempDir dir;
    const std::string notFound = "\n\n" + std::string(expectedText("not_found")) +
                                 "\nPut pelno.ini into one of the places\nabove and restart.\n";
    {
        // The prefix of the other tests, which maps no card's drive.
        TmuxSession session(programIn(dir, ""), dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
        injectKey(dir, ENTER);
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        const std::string screen = session.capture();
        const std::size_t at = screen.find("Trying pelno.ini..." + notFound +
                                           expectedText("no_card", "DATA\\PELNO\\PELNO.INI") + "\n  C:\\\n");
        EXPECT_NE(at, std::string::npos) << screen;
        EXPECT_NE(screen.find("\n" + expectedText("name_the_file", "pelnocfg") + "\n", at), std::string::npos)
            << screen;
        session.sendKeys({"Enter"});
        ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
        EXPECT_EQ(dir.read("status.txt"), "status=0\n");
    }
    std::filesystem::remove(dir.path() / "status.txt");
    {
        TmuxSession session(programIn(dir, "nosuch.ini"), dir.path().string());
        ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
        injectKey(dir, ENTER);
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        const std::string screen = session.capture();
        const std::string named = "Trying nosuch.ini..." + notFound + "nosuch.ini: ";
        const std::size_t at = screen.find(named);
        ASSERT_NE(at, std::string::npos) << screen;
        // The system's text, in the system's language: the rest of the line.
        const std::string reason =
            screen.substr(at + named.size(), screen.find('\n', at + named.size()) - at - named.size());
        EXPECT_FALSE(reason.empty() || reason.rfind("Error ", 0) == 0) << screen;
        session.sendKeys({"Enter"});
        ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
    }
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

}  // namespace

namespace {

std::vector<std::string> screenLines(const std::string& screen) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = screen.find('\n'); end != std::string::npos; end = screen.find('\n', start)) {
        out.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The banner, the list and the editor in a console of these rows.
std::vector<std::string> walkScreens(int rows) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programCommand(dir), dir.path().string(), 80, rows);
    std::vector<std::string> screens;
    EXPECT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
    screens.push_back(session.capture());
    injectKey(dir, ENTER);
    EXPECT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
    screens.push_back(session.capture());
    session.sendKeys({"Down", "Enter"});
    EXPECT_TRUE(session.waitFor(NAME_HELP)) << session.capture();
    screens.push_back(session.capture());
    return screens;
}

// At 80x24 the screens are rows 1 to 24 of the 80x25 screen, at 80x23 rows 2 to 24 (the
// title row above the frame goes too); the banner shows from its first row.
TEST_F(WineEndToEnd, At24And23RowsTheScreensAreTheTerminalsRows) {
    const std::vector<std::string> full = walkScreens(25);
    ASSERT_EQ(full.size(), 3U);
    for (const int rows : {24, 23}) {
        SCOPED_TRACE(rows);
        const std::vector<std::string> low = walkScreens(rows);
        ASSERT_EQ(low.size(), 3U);
        const std::vector<std::string> banner = screenLines(low[0]);
        ASSERT_EQ(banner.size(), static_cast<std::size_t>(rows)) << low[0];
        EXPECT_EQ(banner[0], screenLines(full[0])[0]) << low[0];
        for (std::size_t i = 1; i < full.size(); ++i) {
            const std::vector<std::string> whole = screenLines(full[i]);
            ASSERT_EQ(whole.size(), 25U);
            EXPECT_EQ(whole[24], "") << "row 25 is empty";
            EXPECT_EQ(screenLines(low[i]), std::vector<std::string>(whole.begin() + (25 - 1 - rows), whole.end() - 1))
                << low[i];
        }
    }
}

// Ctrl-C at the size notice leaves without saving: the file as it was, no backup.
TEST_F(WineEndToEnd, ControlCAtTheSizeNoticeLeavesWithoutSaving) {
    WineRun run("e2e/typical.ini");
    ASSERT_TRUE(run.dir.exists("pelnocfg.tmp"));
    run.session.sendKeys({"Down"});
    run.inject(InjectedKey{"Delete", "2e,53,0,100", "2e,53,0,100"});  // a change that must not be saved
    run.resizeConsole(30, 20);
    // The notice is waited for whole: the pane may show it half repainted at first.
    EXPECT_TRUE(
        run.session.waitFor("pelnocfg needs a console\nwindow of at least 80x23\ncharacters; this one is "
                            "30x20.\nPlease make it larger, or\npress Ctrl-C to leave without\nsaving.\n"))
        << run.session.capture();
    run.inject(CONTROL_C);
    ASSERT_TRUE(waitForFile(run.dir, "status.txt")) << run.session.capture();
    EXPECT_EQ(run.dir.read("status.txt"), "status=58\n");  // 0xC000013A, as wine hands it on
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    EXPECT_FALSE(run.dir.exists("pelnocfg.tmp"));
}

// A key held down at "Press Key" beyond the capture's wait: its repeats and its release
// do not reach the editor (Delete would clear the binding just made).
TEST_F(WineEndToEnd, AKeyHeldPastTheCaptureLeavesTheEditorAlone) {
    WineRun run("e2e/typical.ini");
    run.session.sendKeys({"Down", "Enter", "Down", "Down", "Down"});
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.session.capture();
    runKeyinject(run.dir, "grey Delete held", "d,2e,53,0,100");
    ASSERT_TRUE(run.session.waitFor("Up   : E053")) << run.session.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    runKeyinject(run.dir, "grey Delete's repeats", "d,2e,53,0,100 d,2e,53,0,100 d,2e,53,0,100 u,2e,53,0,100");
    awaitKeysRead(run.dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(run.rowWith("Up   :").find("Up   : E053"), std::string::npos) << run.session.capture();
    // The next key acts as ever.
    run.inject(InjectedKey{"Delete", "2e,53,0,100", "2e,53,0,100"});
    ASSERT_TRUE(run.session.waitFor("Up   : ----")) << run.session.capture();
}

// A device named as the FILE is refused at once: nothing waits on the console, and no
// backup is made.
TEST_F(WineEndToEnd, TheConsoleNamedAsTheFileIsRefusedAtOnce) {
    TempDir dir;
    TmuxSession session(programIn(dir, "CON"), dir.path().string());
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
    injectKey(dir, ENTER);
    ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
    EXPECT_NE(session.capture().find("Trying CON...\n\nError reading Config File:\n: "), std::string::npos)
        << session.capture();
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    session.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
}

}  // namespace

namespace {

// A file named in another script shows in the load log in the console's own
// characters, as the title shows it, while the frame around stays code page 437; the
// text left in the console at the end shows it so too.
TEST_F(WineEndToEnd, TheLoadLogShowsANameInTheConsolesOwnCharacters) {
    TempDir dir;
    const std::string folder = "\xce\x94\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae";  // Greek
    std::filesystem::create_directory(dir.path() / folder);
    dir.write(folder + "/pelno.ini", readFixture("e2e/typical.ini"));
    TmuxSession session(programIn(dir, "'" + folder + "\\pelno.ini'"), dir.path().string());
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << session.capture();
    injectKey(dir, ENTER);
    ASSERT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
    injectKey(dir, ESCAPE);
    ASSERT_TRUE(session.waitFor(expectedText("exit_question"))) << session.capture();
    session.sendKeys({"Right", "Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
    const std::string shown = "Trying " + folder + "\\pelno.ini...OK!";
    EXPECT_NE(session.capture().find(shown), std::string::npos) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(dir, "status.txt")) << session.capture();
    EXPECT_NE(session.capture().find(shown), std::string::npos) << session.capture();
}

}  // namespace
