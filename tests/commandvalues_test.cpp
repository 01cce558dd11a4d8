// The words of the commands: the command line with them, a PROFILE.KEY=VALUE, a value for
// each kind of key, and the reader's console text made one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/commandreport.h"
#include "app/commandvalues.h"
#include "config/options.h"

namespace {

CommandLine parse(std::vector<std::string>& words) {
    std::vector<char*> argv{const_cast<char*>("pelnocfg")};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    static std::vector<char*> kept;
    kept = argv;
    return parseCommandLine(static_cast<int>(kept.size()) - 1, kept.data(), false);
}

TEST(CommandWords, TheCommandLineNamesOneCommandAndItsValues) {
    struct Case {
        std::vector<std::string> words;
        CommandAction action;
        const char* argument;
        const char* file;
        int setCount;
        const char* word;
    };
    const Case cases[] = {
        {{"--check"}, COMMAND_CHECK, nullptr, nullptr, 0, nullptr},
        {{"--list", "card.ini"}, COMMAND_LIST, nullptr, "card.ini", 0, nullptr},
        {{"--get=default.KEY_A"}, COMMAND_GET, "default.KEY_A", nullptr, 0, nullptr},
        {{"--get", "default", "a.ini"}, COMMAND_GET, "default", "a.ini", 0, nullptr},
        {{"--import", "-"}, COMMAND_IMPORT, "-", nullptr, 0, nullptr},
        {{"--set=a.KEY_A=1", "x.ini", "--set", "b.KEY_B="}, COMMAND_SET, "b.KEY_B=", "x.ini", 2, nullptr},
        {{"--help", "--check"}, COMMAND_HELP, nullptr, nullptr, 0, nullptr},
        {{"--check", "--list"}, COMMAND_TWO_COMMANDS, nullptr, nullptr, 0, "--list"},
        {{"--set=a.KEY_A=1", "--get=a"}, COMMAND_TWO_COMMANDS, nullptr, nullptr, 0, "--get=a"},
        {{"--get"}, COMMAND_NO_ARGUMENT, nullptr, nullptr, 0, "--get"},
        {{"--import="}, COMMAND_NO_ARGUMENT, nullptr, nullptr, 0, "--import="},
        {{"--check=x"}, COMMAND_UNKNOWN_OPTION, nullptr, nullptr, 0, "--check=x"},
        {{"--getx=a"}, COMMAND_UNKNOWN_OPTION, nullptr, nullptr, 0, "--getx=a"},
        {{"--", "--check"}, COMMAND_EDIT, nullptr, "--check", 0, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        SCOPED_TRACE(words[0]);
        const CommandLine line = parse(words);
        EXPECT_EQ(line.action, c.action);
        EXPECT_STREQ(line.word, c.word);
        if (c.word == nullptr) {
            EXPECT_STREQ(line.argument, c.argument);
            EXPECT_STREQ(line.file, c.file);
            EXPECT_EQ(line.setCount, c.setCount);
        }
    }
}

TEST(CommandWords, EverySetIsWalkedInOrderAndNoWordAfterTheEnd) {
    std::vector<std::string> words{"--set=a.KEY_A=1", "--get", "--set=x", "--set", "b.KEY_B=2", "--", "--set=c.X=1"};
    const CommandLine line = parse(words);
    int index = 0;
    std::vector<std::string> found;
    for (const char* setting = nextSetting(line, &index); setting != nullptr; setting = nextSetting(line, &index)) {
        found.emplace_back(setting);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"a.KEY_A=1", "b.KEY_B=2"}));
}

int optionIndex(const char* key) { return optionNamed(key, std::strlen(key)); }

TEST(CommandWords, ASettingNamesItsProfileKeyAndValue) {
    struct Case {
        const char* word;
        SettingError error;
        std::string profile;
        const char* key;
        bool remove;
        uint16_t value;
        std::string bad;
    };
    const Case cases[] = {
        {"default.KEY_A=1E", SETTING_OK, "default", "KEY_A", false, 0x1E, ""},
        {"default.key_a=space", SETTING_OK, "default", "KEY_A", false, 0x39, ""},
        {"default.KEY_A=", SETTING_OK, "default", "KEY_A", true, 0, ""},
        {"v1.2.KEY_UP=E048", SETTING_OK, "v1.2", "KEY_UP", false, 0xE048, ""},
        {"a=b.KEY_A==", SETTING_OK, "a=b", "KEY_A", false, 0x0D, ""},
        {"*.TPMTap=true", SETTING_OK, "*", "TPMTap", false, 1, ""},
        {"default.ScreenUpdate=direct", SETTING_OK, "default", "ScreenUpdate", false, 2, ""},
        {"default", SETTING_NO_KEY, "", nullptr, false, 0, "default"},
        {"default=KEY_A", SETTING_NO_KEY, "", nullptr, false, 0, "default=KEY_A"},
        {"default.KEY_Q=1", SETTING_BAD_KEY, "", nullptr, false, 0, "KEY_Q"},
        {"default.KEY_A =1", SETTING_BAD_KEY, "", nullptr, false, 0, "KEY_A "},
        {"default.KEY_A=12345", SETTING_BAD_VALUE, "", nullptr, false, 0, "12345"},
        {"default.TPMLeft=A", SETTING_BAD_VALUE, "", nullptr, false, 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Setting setting{};
        const char* bad = nullptr;
        std::size_t badLength = 0;
        EXPECT_EQ(readSetting(c.word, &setting, &bad, &badLength), c.error);
        if (c.error == SETTING_OK) {
            EXPECT_EQ(std::string(setting.profile, setting.profileLength), c.profile);
            EXPECT_EQ(setting.everyProfile, c.profile == "*");
            EXPECT_EQ(setting.option, optionIndex(c.key));
            EXPECT_EQ(setting.remove, c.remove);
            EXPECT_EQ(setting.value, c.value);
        } else {
            EXPECT_EQ(std::string(bad, badLength), c.bad);
        }
    }
}

TEST(CommandWords, AValueIsAKeyNameBeforeACodeAndAWordOfItsOwnOption) {
    struct Case {
        const char* key;
        const char* value;
        bool taken;
        uint16_t result;
    };
    const Case cases[] = {
        // A name wins over the hexadecimal digits it could also be; a 0 before them is the code.
        {"KEY_A", "A", true, 0x1E},         {"KEY_A", "0A", true, 0x0A},      {"KEY_A", "F1", true, 0x3B},
        {"KEY_A", "0F1", true, 0xF1},       {"KEY_A", "1", true, 0x02},       {"KEY_A", "up", true, 0xE048},
        {"KEY_A", "e01d", true, 0xE01D},    {"KEY_A", "0x1E", false, 0},      {"KEY_A", "", false, 0},
        {"KEY_A", "E0480", false, 0},       {"ScreenScale", "ZOOM", true, 1}, {"ScreenScale", "----", false, 0},
        {"ScreenUpdate", "60fps", true, 3}, {"TPMScroll", "False", true, 0},  {"TPMRight", "key_select", true, 11},
        {"TPMRight", "KEY_", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        uint16_t value = 0;
        EXPECT_EQ(readOptionValue(static_cast<std::size_t>(optionIndex(c.key)), c.value, std::strlen(c.value), &value),
                  c.taken);
        if (c.taken) {
            EXPECT_EQ(value, c.result);
        }
    }
}

TEST(CommandWords, TheConsolesMessageBecomesOneLineWithItsNumber) {
    struct Case {
        std::vector<std::string> texts;  // as the console is handed them
        std::string line;
        uint32_t number;
        const char* lastTried;
    };
    const Case cases[] = {
        {{"\r\nOpening Config File", "\r\nTrying ", "a.ini", "...", "OK!\r\nParsing File...",
          "\r\n\r\nError reading Config File:\r\nSyntax Error on Line 9:\r\n",
          "Hexandezimal Value expected\r\nor Value to large!"},
         "Hexandezimal Value expected or Value to large!",
         9,
         "a.ini"},
        {{"\r\n\r\nError reading Config File:\r\nLine 1:\r\n", "First Section must be [Pelno] !"},
         "First Section must be [Pelno] !",
         1,
         nullptr},
        {{"\r\n\r\nError reading Config File:\r\nInput Line too Long!"},
         "Error reading Config File: Input Line too Long!",
         0,
         nullptr},
        {{"\r\nTrying ", "d", "...", "\r\n\r\nError reading Config File:\r\n: Is a directory\r\n"},
         "Error reading Config File: Is a directory",
         0,
         "d"},
        {{"\r\nSaving configuration...", "\r\nError removin Config File:\r\n: Stale file handle\r\n"},
         "Error removin Config File: Stale file handle",
         0,
         nullptr},
        {{"\r\nOpening Config File", "\r\nTrying ", "x", "...", "OK!\r\nParsing File...", "OK!\r\n",
          "Warning: Ignored unknown Options.\r\n"},
         "",
         0,
         "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleReport report{};
        clearReport(report);
        for (const std::string& text : c.texts) {
            takeConsoleText(text.data(), text.size(), &report);
        }
        char line[200];
        uint32_t number = 99;
        messageLine(report.message, report.messageLength, line, sizeof line, &number);
        EXPECT_EQ(std::string(line), c.line);
        EXPECT_EQ(number, c.number);
        EXPECT_STREQ(report.lastTried, c.lastTried);
    }
}

}  // namespace
