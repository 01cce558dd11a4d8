#include "app/program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/configplace.h"
#include "config/vocabulary.h"
#include "platform/commandline.h"
#include "platform/screen.h"
#include "platform/win32mode.h"
#include "support/expected.h"
#include "support/scripted_keys.h"
#include "support/system_text.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"
#include "ui/cursorshape.h"

namespace {

// The screen's rows as lines, trailing blanks and empty rows at the bottom dropped.
std::string screenText() {
    std::string text;
    // Empty rows are held back until a later row with text shows that they lie inside the picture.
    // Rows "A", blank, "B", blank give "A\n\nB\n": the last blank is never added.
    std::string pendingBlankRows;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        std::string line(screenRowText(row));
        // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            pendingBlankRows += "\n";
            continue;
        }
        text += pendingBlankRows + line + "\n";
        pendingBlankRows.clear();
    }
    return text;
}

// Compared with screenText() as a whole, so the file must have the same form: no trailing blanks,
// a newline after the last line and no empty rows below it.
const std::string bannerText = expectedFile("banner.txt");

// win32Mode is a global of the program. It is cleared before and after each test, so that a test
// which turns it on, or fails halfway, cannot change the next one.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreen();
        win32Mode = false;
    }
    void TearDown() override { win32Mode = false; }
};

TEST_F(ProgramTest, OnlyTheExactOptionSwitchesWin32ModeOn) {
    struct Case {
        std::vector<std::string> arguments;
        int answer;  // -1: the editor runs
        bool win32;
        const char* file;
    };
    // The option must match in full and in case, and may stand before or after the file name. A
    // refused option gives 2 and leaves both globals as they were reset.
    const Case cases[] = {
        {{"pelnocfg"}, -1, false, nullptr},
        {{"pelnocfg", "-win32"}, -1, true, nullptr},
        {{"pelnocfg", "-win32", "x.ini"}, -1, true, "x.ini"},
        {{"pelnocfg", "x.ini", "-win32"}, -1, true, "x.ini"},
        {{"pelnocfg", "-WIN32"}, 2, false, nullptr},
        {{"pelnocfg", "-win32x"}, 2, false, nullptr},
        // A slash starts an option only where the system writes options so.
        {{"pelnocfg", "/win32"}, SLASH_OPTIONS ? 2 : -1, false, SLASH_OPTIONS ? nullptr : "/win32"},
    };
    for (const Case& c : cases) {
        // Both globals are reset for each case, otherwise the "-win32" of one row would still show
        // in the next.
        win32Mode = false;
        configFileOperand = nullptr;
        std::vector<char*> argv;
        for (const std::string& argument : c.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        EXPECT_EQ(takeCommandLine(static_cast<int>(argv.size()), argv.data()), c.answer) << c.arguments.back();
        EXPECT_EQ(win32Mode, c.win32) << c.arguments.back();
        // EXPECT_STREQ takes two null pointers as equal, which is how the rows without a file
        // pass.
        EXPECT_STREQ(configFileOperand, c.file) << c.arguments.back();
    }
    // The operand may still point into the strings of `cases`, which die with this test, and the
    // fixture does not reset it.
    configFileOperand = nullptr;
}

TEST_F(ProgramTest, TheBannerIgnoresEveryKeyButEnterAndEscape) {
    ScriptedKeys keys{KEY_UP_ARROW, keyChar('a'), KEY_TAB_KEY, keyExtended(SCAN_F1), keyChar('\x01'), KEY_ENTER_KEY};
    EXPECT_EQ(showBanner(), 1);
    // An exact match also shows that the five ignored keys left no echo on the screen.
    EXPECT_EQ(screenText(), bannerText);

    resetScreen();
    ScriptedKeys leave{KEY_DELETE_KEY, KEY_ESCAPE_KEY};
    EXPECT_EQ(showBanner(), 0);
}

TEST_F(ProgramTest, Win32ModeAddsItsLineToTheBanner) {
    win32Mode = true;
    ScriptedKeys keys{KEY_ESCAPE_KEY};
    showBanner();
    // The line goes into the blank row after the copyright, followed by a blank row.
    const std::size_t warning = bannerText.find("\nWARNING");
    // The newline found at `warning` is used twice: first it ends the text before the new line,
    // then it makes the empty row between that line and WARNING.
    EXPECT_EQ(screenText(),
              bannerText.substr(0, warning + 1) + expectedText("win32_enabled") + "\n" + bannerText.substr(warning));
}

TEST_F(ProgramTest, EscapeAtTheBannerTouchesNoFileAndWaitsForOneKey) {
    TempDir dir;
    // This text lacks the LogFile line that a save writes, so a rewrite would show in the
    // comparison below.
    dir.write("pelno.ini", "[Pelno]\r\n[default]\r\n");
    writeCursorShape(0x0E0F);
    // The last key is extended: its leading zero alone ends the wait.
    ScriptedKeys keys{KEY_ESCAPE_KEY, keyExtended(SCAN_F1)};
    runSession();
    // Nothing left over means that the banner took Escape and the closing prompt took the extended
    // key.
    EXPECT_EQ(keys.remaining(), 0U);
    EXPECT_EQ(screenText(), bannerText + "\n\n" + expectedText("press_any_key") + "\n");
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    EXPECT_EQ(dir.read("pelno.ini"), "[Pelno]\r\n[default]\r\n");
    EXPECT_EQ(readCursorShape(), 0x0E0F);
    EXPECT_EQ(screen().attribute, 0x07);
}

TEST_F(ProgramTest, TheCursorIsHiddenWhileTheBannerWaits) {
    writeCursorShape(CURSOR_SHAPE_UNDERLINE);
    bool hiddenAtBanner = false;
    int calls = 0;
    // The key source runs at the moment a key is asked for, so it can look at the cursor while the
    // banner is still waiting. Call 0 is the banner's; later calls answer the closing prompt.
    setTestKeySource([&]() -> DosKey {
        if (calls++ == 0) {
            hiddenAtBanner = (readCursorShape() & CURSOR_HIDDEN) != 0;
            return KEY_ESCAPE_KEY;
        }
        return keyChar('x');
    });
    runSession();
    EXPECT_TRUE(hiddenAtBanner);
    EXPECT_EQ(readCursorShape(), CURSOR_SHAPE_UNDERLINE);
}

}  // namespace

namespace {

// A look-around for ScriptedKeys that runs `during` just before the key at index `at` is
// handed out, so a test can change the files while the editor is open.
std::function<void()> before(std::size_t at, std::function<void()> during) {
    // The count lives on the heap because std::function copies its callable and the copies must
    // share one count. With `at` 1, call 0 (the banner's Enter) passes, and `during` runs on call
    // 1, just before the Escape in the list.
    auto calls = std::make_shared<std::size_t>(0);
    return [calls, at, during = std::move(during)] {
        if ((*calls)++ == at) {
            during();
        }
    };
}

// Fills the look-around parameter of ScriptedKeys for tests that change nothing between keys.
void nothing() {}

const std::string minimalIni = "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\n\r\n";
// Banner Enter, then Escape in the list and Enter on "Save", then the last key.
const std::vector<DosKey> saveRun = {KEY_ENTER_KEY, KEY_ESCAPE_KEY, KEY_ENTER_KEY, keyChar('x')};
// The right arrow moves from "Save" to the choice beside it before Enter confirms.
const std::vector<DosKey> dontSaveRun = {KEY_ENTER_KEY, KEY_ESCAPE_KEY, KEY_RIGHT_ARROW, KEY_ENTER_KEY, keyChar('x')};

std::string runWithTranscript() {
    std::string transcript;
    setTestTranscript(&transcript);
    runSession();
    // The transcript pointer refers to a local string, so it must be taken back before the
    // function returns.
    setTestTranscript(nullptr);
    return transcript;
}

TEST_F(ProgramTest, ASuccessfulSaveRewritesTheFileAndDeletesTheBackup) {
    TempDir dir;
    // The lower-case names and the trailing comment show what a save does to its input: names come
    // back in their standard spelling, the LogFile line is added and the comment is gone.
    dir.write("pelno.ini", "[pelno]\r\n[default] ; the one\r\nscreenscale=zoom\r\n");
    ScriptedKeys keys(nothing);
    keys.press(saveRun);
    const std::string transcript = runWithTranscript();
    EXPECT_NE(screenText().find("Running Editor...\n\n" + std::string(expectedText("saved")) + "\n\n\n" +
                                expectedText("press_any_key")),
              std::string::npos)
        << screenText();
    EXPECT_EQ(dir.read("pelno.ini"), "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\nScreenScale=Zoom\r\n\r\n");
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

TEST_F(ProgramTest, TheFileNamedIsReadAndSavedInPlaceOfTheSearchList) {
    TempDir dir;
    dir.write("pelno.ini", minimalIni);
    std::filesystem::create_directories(dir.path() / "card");
    dir.write("card/my.ini", "[pelno]\r\n[default]\r\nscreenscale=zoom\r\n");
    configFileOperand = "card/my.ini";
    ScriptedKeys keys(nothing);
    keys.press(saveRun);
    const std::string transcript = runWithTranscript();
    // Cleared by hand since the fixture leaves it alone; a later session would otherwise look for
    // card/my.ini.
    configFileOperand = nullptr;
    EXPECT_NE(transcript.find("\r\nOpening Config File\r\nTrying card/my.ini...OK!\r\nParsing File..."),
              std::string::npos)
        << transcript;
    EXPECT_EQ(dir.read("card/my.ini"), "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\nScreenScale=Zoom\r\n\r\n");
    EXPECT_EQ(dir.read("pelno.ini"), minimalIni);
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    EXPECT_FALSE(dir.exists("card/pelnocfg.tmp"));
}

TEST_F(ProgramTest, AFailedSaveKeepsTheBackupAndNamesIt) {
    TempDir dir;
    dir.write("pelno.ini", minimalIni);
    // The file vanishes while the editor is open (moved away: a file the Windows
    // build's lock holds open is deleted there only once the run lets go of it): the
    // writer cannot delete it.
    ScriptedKeys keys(before(1, [&] { std::filesystem::rename(dir.path() / "pelno.ini", dir.path() / "moved.ini"); }));
    keys.press(saveRun);
    const std::string transcript = runWithTranscript();
    EXPECT_NE(transcript.find("\r\nSaving configuration...\r\nError removin Config File:\r\n: " +
                              systemErrorText(ENOENT, 2 /* ERROR_FILE_NOT_FOUND */) +
                              "\r\n\r\n\r\nPrevious contents of Config File are\r\nbacked up in "
                              "pelnocfg.tmp.\r\n\r\nPress any key to continue...\r\n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(dir.read("pelnocfg.tmp"), minimalIni);
    EXPECT_FALSE(dir.exists("pelno.ini"));
}

TEST_F(ProgramTest, DontSaveLeavesTheFileAndDeletesTheBackup) {
    TempDir dir;
    // The leading comment and the absent LogFile line would both give away a rewrite.
    dir.write("pelno.ini", "; untouched\r\n[Pelno]\r\n[default]\r\n");
    ScriptedKeys keys(nothing);
    keys.press(dontSaveRun);
    const std::string transcript = runWithTranscript();
    EXPECT_NE(screenText().find("OK!\nRunning Editor...\n\n\nPress any key"), std::string::npos) << screenText();
    EXPECT_EQ(dir.read("pelno.ini"), "; untouched\r\n[Pelno]\r\n[default]\r\n");
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
}

TEST_F(ProgramTest, ABackupThatCannotBeDeletedIsReportedAndTheRunGoesOn) {
    TempDir dir;
    dir.write("pelno.ini", minimalIni);
    // A directory with something in it stands where the backup was. (The backup is moved
    // aside: on Windows the running program holds its name while the user edits.)
    ScriptedKeys keys(before(1, [&] {
        std::filesystem::rename(dir.path() / "pelnocfg.tmp", dir.path() / "pelnocfg.old");
        // The directory must not be empty: on POSIX systems an empty one could be removed by the
        // same call that deletes a file, and the error would not appear.
        std::filesystem::create_directories(dir.path() / "pelnocfg.tmp" / "inside");
    }));
    // Leaving without a save makes the backup's removal the only step that can fail here.
    keys.press(dontSaveRun);
    const std::string transcript = runWithTranscript();
    // Windows deletes no directory as a file: access is denied.
    EXPECT_NE(screenText().find("Running Editor...\n\nError Removing Temp File:\n: " +
                                systemErrorText(ENOTEMPTY, 5 /* ERROR_ACCESS_DENIED */) +
                                "\n\n\nPress any key to continue...\n"),
              std::string::npos)
        << screenText();
    EXPECT_EQ(dir.read("pelno.ini"), minimalIni);
}

TEST_F(ProgramTest, AFailedLoadLeavesTheBackupAndSaysNothingOfIt) {
    TempDir dir;
    dir.write("pelno.ini", "[Pelno]\r\n[default]\r\nKEY_A=xyz\r\nKEY_B=30\r\n");
    // Two keys are enough: a failed load never opens the list, so the key after the banner's Enter
    // goes to the closing prompt.
    ScriptedKeys keys{KEY_ENTER_KEY, keyChar('x')};
    const std::string transcript = runWithTranscript();
    EXPECT_NE(transcript.find("Syntax Error on Line 3:\r\nHexandezimal Value expected\r\nor Value to large!\r\n\r\n"
                              "Press any key to continue...\r\n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("pelnocfg.tmp"), std::string::npos);
    // The backup ends with the faulty third line and lacks KEY_B, so it holds just what had been
    // read when parsing stopped.
    EXPECT_EQ(dir.read("pelnocfg.tmp"), "[Pelno]\r\n[default]\r\nKEY_A=xyz\r\n");
}

}  // namespace
