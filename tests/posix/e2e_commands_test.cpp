// The commands for scripts, run as a script runs them: no terminal, the answer on
// standard output, one line a message on standard error, and the file touched only by
// --set and --import, and only when all went well.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "posix/e2e.h"
#include "support/command_run.h"
#include "support/expected.h"

namespace {

using Outcome = CommandOutcome;

// The program with arguments (and input, a shell redirection or pipe, before it) in the
// current directory, with no terminal.
Outcome run(const TempDir& dir, const std::string& arguments, const std::string& before = "") {
    return runInShell(dir, std::string(PELNOCFG_BINARY), arguments, before);
}

// The sample as the editor saves it, with Button A of "default" bound to the space bar.
const char* const SAMPLE_SAVED_WITH_SPACE =
    "[Pelno]\r\nLogFile=pelno.log\r\n\r\n"
    "[default]\r\nScreenScale=Zoom\r\nScreenUpdate=30FPS\r\nKEY_UP=E048\r\nKEY_DOWN=E050\r\nKEY_LEFT=E04B\r\n"
    "KEY_RIGHT=E04D\r\nKEY_A=39\r\nKEY_B=30\r\nKEY_X=2D\r\nKEY_Y=15\r\nKEY_L=26\r\nKEY_R=13\r\nKEY_START=1C\r\n"
    "KEY_SELECT=39\r\nTPMScroll=TRUE\r\nTPMTap=TRUE\r\nTPMRight=KEY_R\r\nTPMLeft=KEY_L\r\n\r\n"
    "[shooter]\r\nScreenScale=Scale\r\nScreenUpdate=60FPS\r\nKEY_UP=11\r\nKEY_DOWN=1F\r\nKEY_LEFT=1E\r\n"
    "KEY_RIGHT=20\r\nKEY_A=39\r\nKEY_B=1D\r\nTPMTap=FALSE\r\n\r\n"
    "[puzzle]\r\nScreenScale=Jitter\r\nScreenUpdate=15FPS\r\nKEY_A=1C\r\nKEY_B=01\r\n\r\n";

const char* const SHOOTER =
    "[shooter]\r\nScreenScale=Scale\r\nScreenUpdate=60FPS\r\nKEY_UP=11\r\nKEY_DOWN=1F\r\nKEY_LEFT=1E\r\n"
    "KEY_RIGHT=20\r\nKEY_A=39\r\nKEY_B=1D\r\nTPMTap=FALSE\r\n\r\n";

// The sample with a bad value on line 9.
std::string sampleWithBadLine9() {
    std::string text = readFixture("sample.ini");
    const std::size_t at = text.find("KEY_UP=E048");
    return text.replace(at, 11, "KEY_UP=E0481");
}

TEST(CommandsEndToEnd, ReadOnlyCommandsAnswerAndTouchNothing) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    dir.write("bad.ini", sampleWithBadLine9());
    struct Case {
        const char* arguments;
        int status;
        std::string output;
        std::string error;  // its whole text; "*" for any
    };
    const Case cases[] = {
        {"--check", 0, "pelno.ini: 3 profiles, no errors\n", "*"},
        {"--check bad.ini", 1, "",
         "pelnocfg: bad.ini:1: warning: a save drops the comment\n"
         "pelnocfg: bad.ini:2: warning: a save drops the comment\n"
         "pelnocfg: bad.ini:9: Hexandezimal Value expected or Value to large!\n"},
        {"--check nosuch.ini", 1, "",
         "pelnocfg: nosuch.ini: Error: Cannot find/open Config File! Put pelno.ini into one of the places above and "
         "restart. nosuch.ini: No such file or directory\n"},
        {"--list", 0, "default\nshooter\npuzzle\n", ""},
        {"--get=default.KEY_A", 0, "KEY_A=1E\r\n", ""},
        {"--get default.key_a pelno.ini", 0, "KEY_A=1E\r\n", ""},
        {"--get=puzzle.tpmtap", 1, "", "pelnocfg: pelno.ini: TPMTap is not set in puzzle\n"},
        {"--get=shooter", 0, SHOOTER, ""},
        {"--get=Shooter", 1, "", "pelnocfg: pelno.ini: no profile named \"Shooter\"\n"},
        {"--get=default.KEY_Q", 2, "", "pelnocfg: unknown key \"KEY_Q\"; see 'pelnocfg --help'\n"},
        {"--get=default --list", 2, "", "*"},
        {"--get", 2, "", "pelnocfg: option '--get' needs a value; see 'pelnocfg --help'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome result = run(dir, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        if (std::string(c.error) != "*") {
            EXPECT_EQ(result.error, c.error);
        }
        EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"bad.ini", "pelno.ini"}));
    }
}

TEST(CommandsEndToEnd, CheckWarnsOfWhatASaveWouldNotKeep) {
    TempDir dir;
    dir.write("pelno.ini", "[Pelno]\nLogFile=\n[default]\nKEY_A=1E ; jump\nKEY_B=1E\nKEY_Q=2\n; the end\n[default]\n");
    const Outcome result = run(dir, "--check");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "pelno.ini: 2 profiles, no errors\n");
    EXPECT_EQ(result.error,
              "pelnocfg: pelno.ini:4: warning: a save drops the comment\n"
              "pelnocfg: pelno.ini:6: warning: a save drops the unknown key \"KEY_Q\"\n"
              "pelnocfg: pelno.ini:7: warning: a save drops the comment\n"
              "pelnocfg: pelno.ini: warning: in profile \"default\": two buttons on one key, KEY_A and KEY_B\n"
              "pelnocfg: pelno.ini: warning: a second profile named \"default\" (the commands and the editor's "
              "search find the first)\n");
}

TEST(CommandsEndToEnd, SetWritesWhatTheEditorWouldAndRefusesAWrongWordWhole) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    dir.write("pelnocfg.tmp", "an editor's backup\n");
    const Outcome wrongValue = run(dir, "--set=default.KEY_A=Space --set=shooter.ScreenScale=Huge");
    EXPECT_EQ(wrongValue.status, 2);
    EXPECT_EQ(wrongValue.error, "pelnocfg: wrong value \"Huge\" for ScreenScale\n");
    const Outcome wrongProfile = run(dir, "--set=default.KEY_A=Space --set=nosuch.KEY_A=1E");
    EXPECT_EQ(wrongProfile.status, 1);
    EXPECT_EQ(wrongProfile.error, "pelnocfg: pelno.ini: no profile named \"nosuch\"\n");
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));

    std::filesystem::permissions(dir.path() / "pelno.ini", std::filesystem::perms(0640));
    const Outcome set = run(dir, "--set=default.KEY_A=Space");
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.output + set.error, "");
    EXPECT_EQ(dir.read("pelno.ini"), SAMPLE_SAVED_WITH_SPACE);
    EXPECT_EQ(std::filesystem::status(dir.path() / "pelno.ini").permissions(), std::filesystem::perms(0640));
    // The backup in the directory is an editor's, and stays as it was.
    EXPECT_EQ(dir.read("pelnocfg.tmp"), "an editor's backup\n");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"pelno.ini", "pelnocfg.tmp"}));

    // Every profile, a word, a code, a key removed.
    const Outcome many =
        run(dir, "--set=*.TPMTap=true --set=puzzle.KEY_B= --set=puzzle.key_x=e048 --set=puzzle.KEY_Y=0A");
    EXPECT_EQ(many.status, 0) << many.error;
    EXPECT_EQ(run(dir, "--get=puzzle").output,
              "[puzzle]\r\nScreenScale=Jitter\r\nScreenUpdate=15FPS\r\nKEY_A=1C\r\nKEY_X=E048\r\nKEY_Y=0A\r\n"
              "TPMTap=TRUE\r\n\r\n");
    EXPECT_EQ(run(dir, "--get=shooter.TPMTap").output, "TPMTap=TRUE\r\n");
}

TEST(CommandsEndToEnd, AProfileGotIsImportedByteForByte) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    dir.write("other.ini", "[Pelno]\r\nLogFile=x\r\n\r\n[default]\r\n\r\n");
    const Outcome added = run(dir, "--import=- other.ini", std::string(PELNOCFG_BINARY) + " --get=shooter | ");
    EXPECT_EQ(added.status, 0) << added.error;
    EXPECT_EQ(added.output, "added shooter\n");
    EXPECT_EQ(dir.read("other.ini"), std::string("[Pelno]\r\nLogFile=x\r\n\r\n[default]\r\n\r\n") + SHOOTER);
    const Outcome replaced = run(dir, "--import=pelno.ini other.ini");
    EXPECT_EQ(replaced.status, 0) << replaced.error;
    EXPECT_EQ(replaced.output, "replaced default\nreplaced shooter\nadded puzzle\n");

    // A source with an error is refused whole, with its line.
    dir.write("broken.ini", "[extra]\nKEY_A=1E\n[bad]\nTPMTap=maybe\n");
    const std::string before = dir.read("other.ini");
    const Outcome refused = run(dir, "--import=broken.ini other.ini");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.error, "pelnocfg: broken.ini:4: Unknown Value \"maybe\"!\n");
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(dir.read("other.ini"), before);
}

// A running editor holds the file: a change is refused and the file left as it was.
TEST_F(EndToEndAtOneSize, SetIsRefusedWhileTheEditorHasTheFile) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    TmuxSession editor(programCommand(), dir.path().string());
    ASSERT_TRUE(editor.waitFor(expectedText("banner_exit"))) << editor.capture();
    editor.sendKeys({"Enter"});
    ASSERT_TRUE(editor.waitFor(expectedText("create_help"))) << editor.capture();
    const Outcome refused = run(dir, "--set=default.KEY_A=Space");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.error, "pelnocfg: pelno.ini: Error: Config File is being edited by another pelnocfg!\n");
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("sample.ini"));
    editor.sendKeys({"Escape"});
    ASSERT_TRUE(editor.waitFor("Don't Save")) << editor.capture();
}

TEST(CommandsEndToEnd, AFailedWriteOfTheAnswerIsExitOne) {
    TempDir dir;
    dir.write("pelno.ini", readFixture("sample.ini"));
    for (const char* arguments : {"--help", "--version", "--list", "--get=default"}) {
        SCOPED_TRACE(arguments);
        const std::string command =
            "bash -c '" + std::string(PELNOCFG_BINARY) + " " + arguments + " >/dev/full 2>err.txt'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(dir.read("err.txt"), "pelnocfg: write error: No space left on device\n");
    }
}

}  // namespace
