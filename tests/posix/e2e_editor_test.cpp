// The whole program in a real terminal (tmux at 80x25) with real key presses: editing,
// capturing keys, saving, and the terminal kept sane through signals and resizes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "posix/e2e.h"
#include "support/expected.h"
#include "support/scenario.h"

namespace {

const char* const LIST_HELP = expectedText("list_help");
const char* const NAME_HELP = expectedText("name_help");
const char* const KEY_HELP = expectedText("key_help");

enum class Start { AtTheList, AtTheBanner };

// A program run on a copy of a fixture, past the banner and the load, at the list (or
// just started, for a scenario, which goes on from the banner itself).
struct EditorRun {
    explicit EditorRun(const std::string& fixture, const std::string& command = programCommand(),
                       Start start = Start::AtTheList)
        : session(command, prepare(dir, fixture)) {
        if (start == Start::AtTheBanner) {
            return;
        }
        EXPECT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
        session.sendKeys({"Enter"});
        EXPECT_TRUE(session.waitFor(expectedText("create_help"))) << session.capture();
    }
    static std::string prepare(const TempDir& dir, const std::string& fixture) {
        dir.write("pelno.ini", readFixture(fixture));
        return dir.path().string();
    }
    std::string rowWith(const std::string& text) const { return session.rowWith(text); }
    // Escape in the list, then one of the exit question's answers by its key presses.
    void leave(const std::vector<std::string>& answer) {
        session.sendKeys({"Escape"});
        ASSERT_TRUE(session.waitFor(expectedText("exit_question"))) << session.capture();
        session.sendKeys(answer);
        ASSERT_TRUE(session.waitFor(expectedText("press_any_key"))) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(waitForFile(dir, "status.txt"));
    }
    int pid() const {
        EXPECT_TRUE(waitForFile(dir, "pid.txt"));
        return std::stoi(dir.read("pid.txt"));
    }

    TempDir dir;
    TmuxSession session;
};

TEST_P(EndToEnd, TheTypicalRunSetsButtonAAndSavesTheNormalisedForm) {
    const Scenario& typical = scenario("typical");
    EditorRun run(typical.fixture, programCommand(), Start::AtTheBanner);
    TmuxScenarioPlayer player(run.session);
    ASSERT_TRUE(playScenario(typical, player));
    ASSERT_TRUE(waitForFile(run.dir, "status.txt"));
    EXPECT_NE(run.session.capture().find("Running Editor...\n\n" + std::string(expectedText("saved")) + "\n\n\n" +
                                         expectedText("press_any_key")),
              std::string::npos)
        << run.session.capture();
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture(typical.saves));
    EXPECT_FALSE(run.dir.exists("pelnocfg.tmp"));
    expectSaneTerminal(run.dir);
}

TEST_P(EndToEnd, ANewProfileTypedInCapitalsWithABackspaceIsStoredInSmallLettersWithZoomAnd30Fps) {
    const Scenario& newProfile = scenario("new_profile");
    EditorRun run(newProfile.fixture, programCommand(), Start::AtTheBanner);
    // Backspace as the terminal sends it (127) takes back the last character.
    TmuxScenarioPlayer player(run.session);
    ASSERT_TRUE(playScenario(newProfile, player));
    ASSERT_TRUE(waitForFile(run.dir, "status.txt"));
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture(newProfile.saves));
}

TEST_P(EndToEnd, CapturedKeysBecomeBindingsAndDoNotActOnTheScreen) {
    EditorRun run("e2e/typical.ini");
    run.session.sendKeys({"Down", "Enter", "Down", "Down", "Down"});
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    struct Case {
        const char* key;
        const char* shown;
    };
    // Escape is captured like any other key: the editor stays open.
    for (const Case& c : {Case{"Up", "Up   : E048"}, Case{"F1", "Up   :   3B"}, Case{"Escape", "Up   :   01"},
                          Case{"x", "Up   :   2D"}, Case{"Down", "Up   : E050"}}) {
        run.session.sendKeys({"Enter"});
        ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.session.capture();
        run.session.sendKeys({c.key});
        ASSERT_TRUE(run.session.waitFor(c.shown)) << c.key << "\n" << run.session.capture();
        ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << c.key << "\n" << run.session.capture();
    }
    // The focus never moved: Down goes on to "Pad Down", as it would without the captures.
    run.session.sendKeys({"Delete"});
    ASSERT_TRUE(run.session.waitFor("Up   : ----")) << run.session.capture();
}

// A key held at "Press Key" repeats; a terminal reports no release. The repeats that
// come on the heels of the capture are the captured key's, never the editor's.
TEST_P(EndToEnd, TheRepeatsOfAKeyHeldAtACaptureDoNotReachTheEditor) {
    EditorRun run("e2e/typical.ini");
    run.session.sendKeys({"Down", "Enter", "Down", "Down", "Down"});
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.session.capture();
    run.session.sendKeys({"Right", "Right", "Right", "Right"});
    ASSERT_TRUE(run.session.waitFor("Up   : E04D")) << run.session.capture();
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    // The focus is still on "Pad Up": Delete takes its binding away.
    run.session.sendKeys({"Delete"});
    ASSERT_TRUE(run.session.waitFor("Up   : ----")) << run.session.capture();
}

TEST_P(EndToEnd, TheKeypadsEnterAndALineFeedAreEnterAndKeypadKeysAreCapturedAsTheKeypads) {
    EditorRun run("e2e/typical.ini");
    // A line feed (Ctrl-J, and the keypad's Enter outside application mode) is Enter too.
    run.session.sendKeys({"Down", "C-j"});
    ASSERT_TRUE(run.session.waitFor(NAME_HELP)) << run.session.capture();
    run.session.sendKeys({"Down", "Down", "Down"});
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    EXPECT_EQ(run.session.keypadModes(), "11");
    struct Case {
        const char* key;
        const char* shown;
    };
    // The keypad's 1 is End on a PC keyboard (4F), not the digit (02); its Enter is E01C.
    for (const Case& c : {Case{"KP1", "Up   :   4F"}, Case{"KPEnter", "Up   : E01C"}, Case{"KP*", "Up   :   37"}}) {
        run.session.sendKeys({"KPEnter"});
        ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << c.key << "\n" << run.session.capture();
        run.session.sendKeys({c.key});
        ASSERT_TRUE(run.session.waitFor(c.shown)) << c.key << "\n" << run.session.capture();
        ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << c.key << "\n" << run.session.capture();
        // The key just captured, pressed again at once, would be taken for it held
        // down and repeating: the next Enter comes after a hand's pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    run.session.sendKeys({"Escape"});
    run.leave({"Right", "Enter"});
    EXPECT_EQ(run.session.keypadModes(), "00") << "the keypad is put back at the end";
}

TEST_P(EndToEnd, ControlCIsLeftInTheExitQuestionNotASignal) {
    const Scenario& controlKeys = scenario("control_keys");
    EditorRun run(controlKeys.fixture, programCommand(), Start::AtTheBanner);
    TmuxScenarioPlayer player(run.session);
    ASSERT_TRUE(playScenario(controlKeys, player));
    ASSERT_TRUE(waitForFile(run.dir, "status.txt"));
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
}

TEST_P(EndToEnd, TerminationSignalsRestoreTheTerminalAndLeaveTheFileAlone) {
    struct Case {
        int signalNumber;
        bool duringCapture;
    };
    // SIGQUIT and a fatal signal too: the terminal is put back, then the signal ends the
    // program with its own status.
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGTERM, true}, Case{SIGHUP, true},
                          Case{SIGQUIT, false}, Case{SIGSEGV, true}, Case{SIGXCPU, false}}) {
        SCOPED_TRACE(std::to_string(c.signalNumber) + (c.duringCapture ? " during a capture" : " in the list"));
        EditorRun run("e2e/typical.ini");
        if (c.duringCapture) {
            run.session.sendKeys({"Down", "Enter", "Down", "Down", "Down", "Enter"});
            ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.session.capture();
        }
        ASSERT_EQ(kill(run.pid(), c.signalNumber), 0);
        ASSERT_TRUE(waitForFile(run.dir, "status.txt"));
        EXPECT_EQ(run.dir.read("status.txt"), "status=" + std::to_string(128 + c.signalNumber) + "\n");
        EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
        // Nothing was saved: the backup goes, as after "Don't Save".
        EXPECT_FALSE(run.dir.exists("pelnocfg.tmp"));
        expectSaneTerminal(run.dir);
        EXPECT_EQ(run.session.keypadModes(), "00");
    }
}

// After a failed save the backup is what the user was told to look for: a signal then
// leaves it. (A read-only file is not replaced, root's included. The mode changed since
// the load, which Save asks about first.)
TEST_P(EndToEnd, TheBackupNamedAfterAFailedSaveOutlivesASignal) {
    EditorRun run("e2e/typical.ini");
    ASSERT_EQ(chmod((run.dir.path() / "pelno.ini").c_str(), 0444), 0);
    run.session.sendKeys({"Escape"});
    ASSERT_TRUE(run.session.waitFor(expectedText("exit_question"))) << run.session.capture();
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor("Config File was changed! Overwrite?")) << run.session.capture();
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_any_key"))) << run.session.capture();
    EXPECT_NE(run.session.capture().find("Saving configuration...\nError removin Config File:\n: Permission denied\n"
                                         "\n\nPrevious contents of Config File are\nbacked up in pelnocfg.tmp."),
              std::string::npos)
        << run.session.capture();
    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    ASSERT_TRUE(waitForFile(run.dir, "status.txt"));
    EXPECT_EQ(run.dir.read("status.txt"), "status=" + std::to_string(128 + SIGTERM) + "\n");
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    EXPECT_EQ(run.dir.read("pelnocfg.tmp"), readFixture("e2e/typical.ini"));
}

// A file-size limit as the user's shell sets it, SIGXFSZ at its default: the save fails
// with its own message and the file stays as it was. The limit is the size of the file
// read (the backup fits); a new profile makes the text saved longer.
TEST_P(EndToEnd, AFileSizeLimitFailsTheSaveAndLeavesTheFile) {
    const std::string original = readFixture("e2e/typical.ini");
    EditorRun run("e2e/typical.ini", programCommand("2>err.txt", "env --default-signal=XFSZ prlimit --fsize=" +
                                                                     std::to_string(original.size()) + " "));
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor(expectedText("profile_name"))) << run.session.capture();
    run.session.typeText("game1");
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor(NAME_HELP)) << run.session.capture();
    run.session.sendKeys({"Escape"});
    ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
    run.leave({"Enter"});
    EXPECT_NE(run.session.capture().find("Saving configuration...\n\nError writing Config File:\n: File too large\n"),
              std::string::npos)
        << run.session.capture();
    EXPECT_NE(run.dir.read("err.txt").find("pelnocfg: Error writing Config File: File too large\n"), std::string::npos)
        << run.dir.read("err.txt");
    EXPECT_EQ(run.dir.read("status.txt"), "status=0\n");
    EXPECT_EQ(run.dir.read("pelno.ini"), original);
    EXPECT_EQ(run.dir.read("pelnocfg.tmp"), original);
    expectSaneTerminal(run.dir);
}

// Two editors on one file would undo each other's saves, and the second would write
// over the backup the first relies on: the second says so and touches nothing.
TEST_P(EndToEnd, ASecondEditorOnTheSameFileSaysSoAndTouchesNothing) {
    EditorRun first("e2e/typical.ini");
    const std::string backup = first.dir.read("pelnocfg.tmp");
    TmuxSession second("sh -c 'exec " + std::string(PELNOCFG_BINARY) + "'; echo \"status=$?\" > second.txt; sleep 600",
                       first.dir.path().string());
    ASSERT_TRUE(second.waitFor(expectedText("banner_exit"))) << second.capture();
    second.sendKeys({"Enter"});
    ASSERT_TRUE(second.waitFor(expectedText("press_any_key"))) << second.capture();
    EXPECT_NE(second.capture().find("Trying pelno.ini...\n\nError: Config File is being edited\n"
                                    "by another pelnocfg!\n"),
              std::string::npos)
        << second.capture();
    second.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(first.dir, "second.txt"));
    EXPECT_EQ(first.dir.read("second.txt"), "status=1\n");
    EXPECT_EQ(first.dir.read("pelnocfg.tmp"), backup);
    EXPECT_EQ(first.dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    // The first goes on as if alone.
    first.leave({"Enter"});
    EXPECT_NE(first.session.capture().find(expectedText("saved")), std::string::npos) << first.session.capture();
}

// A second editor started in the same directory on another file would fill the first
// one's backup with its own: it names the backup, says where to start instead, exits 1.
TEST_P(EndToEnd, ASecondEditorInTheSameDirectoryKeepsOutOfTheBackup) {
    EditorRun first("e2e/typical.ini");
    const std::string backup = first.dir.read("pelnocfg.tmp");
    std::filesystem::create_directory(first.dir.path() / "b");
    first.dir.write("b/pelno.ini", "[Pelno]\n[default]\n");
    TmuxSession second(
        "sh -c 'exec " + std::string(PELNOCFG_BINARY) + " b/pelno.ini'; echo \"status=$?\" > second.txt; sleep 600",
        first.dir.path().string());
    ASSERT_TRUE(second.waitFor(expectedText("banner_exit"))) << second.capture();
    second.sendKeys({"Enter"});
    ASSERT_TRUE(second.waitFor(expectedText("press_any_key"))) << second.capture();
    const std::string shown = second.capture();
    const std::string said =
        "Error: " + (first.dir.path() / "pelnocfg.tmp").string() + " is in use by another pelnocfg.";
    EXPECT_NE(shown.find(said.substr(0, 80)), std::string::npos) << shown;
    EXPECT_NE(shown.find("Start pelnocfg from another directory."), std::string::npos) << shown;
    second.sendKeys({"Enter"});
    ASSERT_TRUE(waitForFile(first.dir, "second.txt"));
    EXPECT_EQ(first.dir.read("second.txt"), "status=1\n");
    EXPECT_EQ(first.dir.read("pelnocfg.tmp"), backup);
    first.leave({"Enter"});
    EXPECT_NE(first.session.capture().find(expectedText("saved")), std::string::npos) << first.session.capture();
    EXPECT_FALSE(first.dir.exists("pelnocfg.tmp"));
}

TEST_P(EndToEnd, AStopPutsTheTerminalBackAndFgPaintsTheWholeScreenAgain) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("e2e/typical.ini"));
    // A shell with job control, as a user has it.
    TmuxSession session("PS1='shell> ' bash --norc --noprofile -i", dir.path().string());
    ASSERT_TRUE(session.waitFor("shell>")) << session.capture();
    session.typeText("sh -c 'echo $$ > pid.txt; exec " + std::string(PELNOCFG_BINARY) + "'");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor(expectedText("banner_exit"))) << session.capture();
    session.sendKeys({"Enter", "Down", "Enter", "Tab"});
    ASSERT_TRUE(session.waitFor("Touch Pad Mouse Options:")) << session.capture();
    const std::string before = session.capture();
    ASSERT_TRUE(waitForFile(dir, "pid.txt"));
    const int pid = std::stoi(dir.read("pid.txt"));

    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(session.waitFor("Stopped")) << session.capture();
    EXPECT_EQ(session.capture().find("Touch Pad Mouse Options:"), std::string::npos)
        << "the shell's screen, not the editor's\n"
        << session.capture();
    EXPECT_EQ(session.keypadModes(), "00");
    EXPECT_TRUE(dir.exists("pelnocfg.tmp")) << "a stop is no end: the backup stays";

    session.typeText("fg");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Touch Pad Mouse Options:")) << session.capture();
    EXPECT_EQ(session.capture(), before);
    EXPECT_EQ(session.keypadModes(), "11");
    // The editor goes on where it was: Tab back to the key bindings.
    session.sendKeys({"Tab"});
    ASSERT_TRUE(session.waitFor("Key Bindings:")) << session.capture();
}

TEST_P(EndToEnd, AResizeWhileEditingRedrawsTheFrameIntact) {
    EditorRun run("e2e/typical.ini");
    run.session.sendKeys({"Down", "Enter", "Tab"});
    ASSERT_TRUE(run.session.waitFor("Touch Pad Mouse Options:")) << run.session.capture();
    const std::string before = run.session.capture();
    run.session.resize(60, 20);
    ASSERT_TRUE(run.session.waitFor(expectedText("terminal_size_notice"))) << run.session.capture();
    run.session.resize(100, 30);
    ASSERT_TRUE(run.session.waitForGone(expectedText("terminal_size_notice"))) << run.session.capture();
    // The screen sits at the top left of the larger terminal, exactly as before.
    ASSERT_TRUE(run.session.waitFor("Touch Pad Mouse Options:")) << run.session.capture();
    const std::string after = run.session.capture();
    EXPECT_EQ(after.substr(0, after.find_last_not_of('\n') + 1), before.substr(0, before.find_last_not_of('\n') + 1));
    // No key was lost: the editor still answers.
    run.session.sendKeys({"Tab"});
    ASSERT_TRUE(run.session.waitFor("Key Bindings:")) << run.session.capture();
}

TEST_P(EndToEnd, AResizeInADialogATextPromptOrACaptureLosesNothing) {
    struct Case {
        const char* where;
        std::vector<std::string> reach;   // keys from the list
        const char* shown;                // what the state shows
        std::vector<std::string> finish;  // keys that end it, after the resize
        const char* after;                // what shows then
    };
    const Case cases[] = {
        {"exit question", {"Escape"}, expectedText("exit_question"), {"Right", "Right", "Enter"}, "ENTER Create New"},
        {"text prompt", {"Enter"}, expectedText("profile_name"), {"x", "Enter"}, NAME_HELP},
        {"capture",
         {"Down", "Enter", "Down", "Down", "Down", "Enter"},
         expectedText("press_key"),
         {"z"},
         "Up   :   2C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EditorRun run("e2e/typical.ini");
        run.session.sendKeys(c.reach);
        ASSERT_TRUE(run.session.waitFor(c.shown)) << run.session.capture();
        const std::string before = run.session.capture();
        run.session.resize(60, 20);
        ASSERT_TRUE(run.session.waitFor(expectedText("terminal_size_notice"))) << run.session.capture();
        run.session.resize(80, rows());
        ASSERT_TRUE(run.session.waitForGone(expectedText("terminal_size_notice"))) << run.session.capture();
        ASSERT_TRUE(run.session.waitFor(c.shown)) << run.session.capture();
        EXPECT_EQ(run.session.capture(), before);
        run.session.sendKeys(c.finish);
        ASSERT_TRUE(run.session.waitFor(c.after)) << run.session.capture();
    }
}

TEST_P(EndToEnd, KeysWhileTheSizeNoticeIsShownChangeNothing) {
    // Delete and Yes on "Game", or Escape and Save: neither may act unseen.
    struct Case {
        std::vector<std::string> keys;
        long long bytes;  // what the terminal sends for them
    };
    for (const Case& c : {Case{{"Delete", "Enter"}, 5}, Case{{"Escape", "Enter"}, 2}}) {
        SCOPED_TRACE(c.keys[0]);
        EditorRun run("e2e/typical.ini");
        run.session.sendKeys({"Down", "Down"});
        ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
        const std::string before = run.session.capture();
        const int pid = run.pid();
        const std::string terminal = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/0");
        run.session.resize(60, 20);
        ASSERT_TRUE(run.session.waitFor(expectedText("terminal_size_notice"))) << run.session.capture();
        // Nothing on the screen tells when the keys were read: the program's reads do,
        // and nothing left unread on its terminal.
        const long long readBefore = processIo(pid, "rchar");
        run.session.sendKeys(c.keys);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(processIo(pid, "rchar") >= readBefore + c.bytes && unreadInput(terminal) == 0) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(processIo(pid, "rchar"), readBefore + c.bytes) << "the keys were not read";
        run.session.resize(80, rows());
        ASSERT_TRUE(run.session.waitForGone(expectedText("terminal_size_notice"))) << run.session.capture();
        ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
        EXPECT_EQ(run.session.capture(), before);
        run.leave({"Right", "Enter"});
        EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/typical.ini"));
    }
}

// The sample file the release ships, beside the fixtures.
const char* const SAMPLE = "../../examples/pelno.ini";

// The first rows of a screen's text, each ended by a line feed.
std::string firstRows(const std::string& screen, int rows) {
    std::size_t end = 0;
    for (int row = 0; row < rows && end != std::string::npos; ++row) {
        end = screen.find('\n', end);
        end = end == std::string::npos ? end : end + 1;
    }
    return screen.substr(0, end);
}

// The section of a saved file from its header to its empty line, the header left out.
std::string sectionLines(const std::string& file, const std::string& header) {
    const std::size_t start = file.find(header + "\r\n");
    if (start == std::string::npos) {
        return "(no " + header + ")";
    }
    const std::size_t lines = start + header.size() + 2;
    return file.substr(lines, file.find("\r\n\r\n", lines) + 2 - lines);
}

TEST_P(EndToEnd, TheSampleFilesKeyNamesStandBesideTheFrame) {
    EditorRun run(SAMPLE);
    run.session.sendKeys({"Down"});
    ASSERT_TRUE(run.session.waitFor("Select    39  Space")) << run.session.capture();
    // At 24 rows the 24 rows in use show; row 25 is empty at 25.
    const int rows = GetParam();
    EXPECT_EQ(firstRows(run.session.capture(), rows), firstRows(expectedFile("sample_list.txt"), rows));
}

TEST_P(EndToEnd, TwoButtonsBoundToOneKeyAreMarkedBoth) {
    EditorRun run(SAMPLE);
    // "default", then Button B, which takes the A key of Button A.
    run.session.sendKeys({"Down", "Enter", "Down", "Down", "Down", "Right", "Down", "Enter"});
    ASSERT_TRUE(run.session.waitFor(expectedText("press_key"))) << run.session.capture();
    run.session.sendKeys({"a"});
    ASSERT_TRUE(run.session.waitFor("Also bound to Button A")) << run.session.capture();
    EXPECT_NE(run.rowWith("A         1E").find("A         1E  A          = B"), std::string::npos)
        << run.session.capture();
    EXPECT_NE(run.rowWith("B         1E").find("B         1E  A          = A"), std::string::npos);
    // Button A's field white on red (bright white on the terminal's red), Button B's red
    // on cyan while it has the focus.
    const std::string coloured = run.session.capture(true);
    EXPECT_NE(coloured.find("41m  1E"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("46m  \x1b[31m1E"), std::string::npos) << coloured;
    // The next key acts and brings the help back; the mark stays.
    run.session.sendKeys({"Down"});
    ASSERT_TRUE(run.session.waitFor(KEY_HELP)) << run.session.capture();
    EXPECT_EQ(run.session.capture().find("Also bound"), std::string::npos);
    EXPECT_NE(run.session.capture().find("= B"), std::string::npos);
    run.session.sendKeys({"Escape"});
    ASSERT_TRUE(run.session.waitFor(LIST_HELP)) << run.session.capture();
    run.leave({"Right", "Enter"});
}

TEST_P(EndToEnd, InsertCopiesAProfileAndTheCopyIsSavedWithTheSameLinesUnderItsOwnHeader) {
    EditorRun run(SAMPLE);
    run.session.sendKeys({"Down", "Down", "IC"});
    ASSERT_TRUE(run.session.waitFor(expectedText("profile_name"))) << run.session.capture();
    run.session.typeText("Shoot2");
    run.session.sendKeys({"Enter"});
    ASSERT_TRUE(run.session.waitFor("Name:       shoot2")) << run.session.capture();
    EXPECT_NE(run.session.capture().find("\u2502 shoot2 "), std::string::npos) << run.session.capture();
    EXPECT_TRUE(run.session.waitFor(LIST_HELP));
    run.leave({"Enter"});
    const std::string saved = run.dir.read("pelno.ini");
    EXPECT_EQ(sectionLines(saved, "[shoot2]"), sectionLines(saved, "[shooter]")) << saved;
    EXPECT_NE(sectionLines(saved, "[shooter]").find("KEY_A=39\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.rfind("[shoot2]"), saved.rfind('['));  // the last section
}

TEST_P(EndToEnd, TypingShSelectsTheFirstProfileWhoseNameStartsWithSh) {
    EditorRun run(SAMPLE);
    run.session.typeText("sh");
    ASSERT_TRUE(run.session.waitFor("Name:       shooter")) << run.session.capture();
    EXPECT_NE(run.rowWith("Find:").find("\u2502 Find: sh "), std::string::npos) << run.session.capture();
    // Any other key ends the search: Down goes on to the next profile.
    run.session.sendKeys({"Down"});
    ASSERT_TRUE(run.session.waitFor("Name:       puzzle")) << run.session.capture();
    EXPECT_EQ(run.session.capture().find("Find:"), std::string::npos);
    run.leave({"Right", "Enter"});
}

TEST_P(EndToEnd, AProfileNameOfControlBytesShowsAsGlyphsAndClearsNothing) {
    EditorRun run("e2e/hostile.ini");
    // ESC shows as the arrow of its code page 437 glyph; the screen was not cleared.
    EXPECT_NE(run.rowWith("[2J").find("\u2190[2J"), std::string::npos) << run.session.capture();
    EXPECT_NE(run.session.capture().find(expectedText("title")), std::string::npos);
    EXPECT_NE(run.session.capture().find("Profiles:"), std::string::npos);
    run.leave({"Right", "Enter"});
    EXPECT_EQ(run.dir.read("pelno.ini"), readFixture("e2e/hostile.ini"));
}

}  // namespace
