#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cursorshape.h"
#include "app/win32mode.h"
#include "platform/screen.h"
#include "support/scripted_keys.h"
#include "support/temp_dir.h"

namespace {

// The screen's rows as lines, trailing blanks and empty rows at the bottom dropped.
std::string screenText() {
    std::string text;
    std::string pendingBlankRows;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        std::string line(screenRowText(row));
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

const std::string bannerText =
    "Pelno Configuration Utility 1.05\n"
    "(c) 2026 the pelnocfg authors\n"
    "\n"
    "WARNING:\n"
    "This Program is still in beta\n"
    "state and may contain errors.\n"
    "It is recommended to backup\n"
    "your files before using this\n"
    "program.\n"
    "\n"
    "[ENTER ] Run PelnoCfg\n"
    "[ESCAPE] Exit\n";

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
        bool expected;
    };
    const Case cases[] = {
        {{"pelnocfg"}, false},           {{"pelnocfg", "-win32"}, true},       {{"pelnocfg", "-WIN32"}, false},
        {{"pelnocfg", "/win32"}, false}, {{"pelnocfg", "-win32", "x"}, false}, {{"pelnocfg", "-win32x"}, false},
    };
    for (const Case& c : cases) {
        win32Mode = false;
        std::vector<char*> argv;
        for (const std::string& argument : c.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        takeCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(win32Mode, c.expected) << c.arguments.size() << " arguments";
    }
}

TEST_F(ProgramTest, TheBannerIgnoresEveryKeyButEnterAndEscape) {
    ScriptedKeys keys{KEY_UP_ARROW, keyChar('a'), KEY_TAB_KEY, keyExtended(SCAN_F1), keyChar('\x01'), KEY_ENTER_KEY};
    EXPECT_EQ(showBanner(), 1);
    EXPECT_EQ(screenText(), bannerText);

    resetScreen();
    ScriptedKeys leave{KEY_DELETE_KEY, KEY_ESCAPE_KEY};
    EXPECT_EQ(showBanner(), 0);
}

TEST_F(ProgramTest, Win32ModeAddsItsLineToTheBanner) {
    win32Mode = true;
    ScriptedKeys keys{KEY_ESCAPE_KEY};
    showBanner();
    EXPECT_EQ(screenText(),
              "Pelno Configuration Utility 1.05\n(c) 2026 the pelnocfg authors\n\n"
              "Win32 Compatibility Mode enabled.\n" +
                  bannerText.substr(bannerText.find("\nWARNING")));
}

TEST_F(ProgramTest, EscapeAtTheBannerTouchesNoFileAndWaitsForOneKey) {
    TempDir dir;
    dir.write("pelno.ini", "[Pelno]\r\n[default]\r\n");
    writeCursorShape(0x0E0F);
    // The last key is extended: its leading zero alone ends the wait.
    ScriptedKeys keys{KEY_ESCAPE_KEY, keyExtended(SCAN_F1)};
    runSession();
    EXPECT_EQ(keys.remaining(), 0U);
    EXPECT_EQ(screenText(), bannerText + "\n\nPress any key to continue...\n");
    EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    EXPECT_EQ(dir.read("pelno.ini"), "[Pelno]\r\n[default]\r\n");
    EXPECT_EQ(readCursorShape(), 0x0E0F);
    EXPECT_EQ(screen().attribute, 0x07);
}

TEST_F(ProgramTest, TheCursorIsHiddenWhileTheBannerWaits) {
    writeCursorShape(CURSOR_SHAPE_UNDERLINE);
    bool hiddenAtBanner = false;
    int calls = 0;
    setKeySource([&]() -> DosKey {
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
