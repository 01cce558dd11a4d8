// The commands for scripts of the Windows build, run as a script under wine runs them:
// no console, standard output and error redirected to files and read from the host. The
// answers end their lines with CR LF, as the Windows program writes every text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "posix/tmux_session.h"
#include "support/command_run.h"
#include "support/expected.h"
#include "support/temp_dir.h"

namespace {

using Outcome = CommandOutcome;

// pelnocfg.exe with arguments in the test's directory; before, when given, is a shell
// pipe or redirection that feeds its standard input.
Outcome runCommand(const TempDir& dir, const std::string& arguments, const std::string& before = "") {
    return runInShell(dir, std::string(WINE_RUN) + " " + PELNOCFG_EXE, arguments, before);
}

const char* const SAMPLE = "../../examples/pelno.ini";

// The sample with a bad value on line 9.
std::string sampleWithBadLine9() {
    std::string text = readFixture(SAMPLE);
    return text.replace(text.find("KEY_UP=E048"), 11, "KEY_UP=E0481");
}

// The section of name in text in the writer's form: from its header to the next one.
std::string sectionOf(const std::string& text, const std::string& name) {
    const std::size_t start = text.find("[" + name + "]\r\n");
    return start == std::string::npos ? "" : text.substr(start, text.find("\r\n[", start) + 2 - start);
}

class WineCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v wine >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "wine is not installed";
        }
    }
};

TEST_F(WineCommands, CheckAndGetAnswerOnTheStandardStreamsAndTouchNothing) {
    TempDir dir;
    dir.write("pelno.ini", readFixture(SAMPLE));
    dir.write("bad.ini", sampleWithBadLine9());
    struct Case {
        const char* arguments;
        int status;
        std::string output;
        std::string error;  // its last line
    };
    const Case cases[] = {
        {"--check", 0, "pelno.ini: 3 profiles, no errors\r\n",
         "pelnocfg: pelno.ini:34: warning: a save drops the comment\r\n"},
        {"--check bad.ini", 1, "", "pelnocfg: bad.ini:9: Hexandezimal Value expected or Value to large!\r\n"},
        {"--get=default.KEY_A", 0, "KEY_A=1E\r\n", ""},
        {"--get=Default.key_a", 1, "", "pelnocfg: pelno.ini: no profile named \"Default\"\r\n"},
        {"--get=shooter", 0, sectionOf(readFixture("e2e/sample_space.expected"), "shooter"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome result = runCommand(dir, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        const std::size_t last = result.error.rfind('\n', result.error.size() < 2 ? 0 : result.error.size() - 2);
        EXPECT_EQ(last == std::string::npos ? result.error : result.error.substr(last + 1), c.error) << result.error;
        EXPECT_EQ(dir.read("pelno.ini"), readFixture(SAMPLE));
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"bad.ini", "pelno.ini"}));
    }
}

TEST_F(WineCommands, SetLeavesWhatTheEditorWritesAndAWrongValueNothing) {
    TempDir dir;
    dir.write("pelno.ini", readFixture(SAMPLE));
    const Outcome wrong = runCommand(dir, "--set=default.KEY_A=Space --set=default.KEY_B=Spacebar");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.error, "pelnocfg: wrong value \"Spacebar\" for KEY_B\r\n");
    EXPECT_EQ(dir.read("pelno.ini"), readFixture(SAMPLE));

    const Outcome set = runCommand(dir, "--set=default.KEY_A=Space");
    EXPECT_EQ(set.status, 0) << set.error;
    EXPECT_EQ(set.output + set.error, "");
    EXPECT_EQ(dir.read("pelno.ini"), readFixture("e2e/sample_space.expected"));
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"pelno.ini"}));
}

TEST_F(WineCommands, AProfileGotAndPipedIntoImportIsAddedByteForByte) {
    TempDir dir;
    dir.write("pelno.ini", readFixture(SAMPLE));
    const std::string other = "[Pelno]\r\nLogFile=x\r\n\r\n[default]\r\nKEY_B=30\r\n\r\n";
    dir.write("other.ini", other);
    const std::string get = std::string(WINE_RUN) + " " + PELNOCFG_EXE + " --get=shooter </dev/null 2>get.txt | ";
    const Outcome added = runCommand(dir, "--import=- other.ini", get);
    EXPECT_EQ(added.status, 0) << added.error << dir.read("get.txt");
    EXPECT_EQ(added.output, "added shooter\r\n");
    EXPECT_EQ(added.error + dir.read("get.txt"), "");
    const std::string shooter = sectionOf(readFixture("e2e/sample_space.expected"), "shooter");
    EXPECT_EQ(dir.read("other.ini"), other + shooter);
    EXPECT_EQ(dir.read("pelno.ini"), readFixture(SAMPLE));
}

// The program's name in a test's directory: keyinject finds the program's console by
// it.
std::string editorName(const TempDir& dir) { return "pelnocfg-" + dir.path().filename().string() + ".exe"; }

void injectKey(const TempDir& dir, const std::string& events) {
    const std::string command = std::string(WINE_RUN) + " " + KEYINJECT_EXE + " " + editorName(dir) + " " + events +
                                " </dev/null >/dev/null 2>>inject.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("inject.txt");
}

TEST_F(WineCommands, SetIsRefusedWhileTheEditorHasTheFile) {
    if (!TmuxSession::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TempDir dir;
    dir.write("pelno.ini", readFixture(SAMPLE));
    const std::string name = editorName(dir);
    TmuxSession editor("cp " + std::string(PELNOCFG_EXE) + " " + name + " && stty -isig && " + WINE_RUN + " ./" + name +
                           "; echo \"status=$?\" > status.txt; sleep 600",
                       dir.path().string());
    ASSERT_TRUE(editor.waitFor(expectedText("banner_exit"), std::chrono::seconds(60))) << editor.capture();
    injectKey(dir, "d,d,1c,d,0 u,d,1c,d,0");  // Enter
    ASSERT_TRUE(editor.waitFor(expectedText("create_help"))) << editor.capture();
    const Outcome refused = runCommand(dir, "--set=default.KEY_A=Space");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.error, "pelnocfg: pelno.ini: Error: Config File is being edited by another pelnocfg!\r\n");
    EXPECT_EQ(dir.read("pelno.ini"), readFixture(SAMPLE));
    // The editor's backup is still its own; Don't Save removes it.
    EXPECT_TRUE(dir.exists("pelnocfg.tmp"));
    injectKey(dir, "d,1b,1,1b,0 u,1b,1,1b,0");  // Escape
    ASSERT_TRUE(editor.waitFor(expectedText("exit_question"))) << editor.capture();
    editor.sendKeys({"Right", "Enter"});
    ASSERT_TRUE(editor.waitFor(expectedText("press_any_key"))) << editor.capture();
    editor.sendKeys({"Enter"});
    for (int i = 0; i < 500 && !dir.exists("status.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(dir.read("pelno.ini"), readFixture(SAMPLE));
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

}  // namespace
