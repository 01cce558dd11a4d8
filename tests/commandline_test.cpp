/*
 * Checks parseCommandLine against a table of command lines. Each row is turned into an argv array,
 * parsed with or without slash options, and compared on the fields that matter for its action.
 */
#include "app/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> words;  // after the program name
    bool slashOptions;
    CommandAction action;
    bool win32;
    const char* file;
    // The word the parser objects to, or nullptr when it accepts them all. For a second file it is
    // the later name: a.ini b.ini gives file a.ini and word b.ini.
    const char* word;
};

CommandLine parse(const Case& c) {
    std::vector<char*> argv{const_cast<char*>("pelnocfg")};
    for (const std::string& word : c.words) {
        // The pointers lead into the row's own strings, so they stay good after this array is
        // gone.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    // As in main, argv ends with a null pointer that argc leaves out: one word makes three entries
    // and an argc of 2.
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data(), c.slashOptions);
}

TEST(CommandLine, ReadsEveryFormOfTheCommandLine) {
    const Case cases[] = {
        {{}, false, COMMAND_EDIT, false, nullptr, nullptr},
        {{"-win32"}, false, COMMAND_EDIT, true, nullptr, nullptr},
        {{"-win32", "card.ini"}, false, COMMAND_EDIT, true, "card.ini", nullptr},
        {{"card.ini", "-win32"}, true, COMMAND_EDIT, true, "card.ini", nullptr},
        {{"--help"}, false, COMMAND_HELP, false, nullptr, nullptr},
        {{"/?"}, true, COMMAND_HELP, false, nullptr, nullptr},
        {{"--version"}, false, COMMAND_VERSION, false, nullptr, nullptr},
        {{"--version", "--help"}, false, COMMAND_HELP, false, nullptr, nullptr},
        // Options are whole words, spelled exactly.
        {{"-WIN32"}, false, COMMAND_UNKNOWN_OPTION, false, nullptr, "-WIN32"},
        {{"-h"}, false, COMMAND_UNKNOWN_OPTION, false, nullptr, "-h"},
        {{"--help=x"}, false, COMMAND_UNKNOWN_OPTION, false, nullptr, "--help=x"},
        {{"-"}, false, COMMAND_UNKNOWN_OPTION, false, nullptr, "-"},
        // A wrong word is not hidden by a request for help before it.
        {{"--help", "-x"}, false, COMMAND_UNKNOWN_OPTION, false, nullptr, "-x"},
        {{"a.ini", "b.ini"}, false, COMMAND_SECOND_FILE, false, "a.ini", "b.ini"},
        // A slash starts an option only where options are written so.
        {{"/?"}, false, COMMAND_EDIT, false, "/?", nullptr},
        {{"/home/u/pelno.ini"}, false, COMMAND_EDIT, false, "/home/u/pelno.ini", nullptr},
        {{"/x"}, true, COMMAND_UNKNOWN_OPTION, false, nullptr, "/x"},
        {{"E:\\DATA\\PELNO\\PELNO.INI"}, true, COMMAND_EDIT, false, "E:\\DATA\\PELNO\\PELNO.INI", nullptr},
        // After "--" every word is a FILE.
        {{"--", "-odd.ini"}, false, COMMAND_EDIT, false, "-odd.ini", nullptr},
        {{"--", "-win32"}, false, COMMAND_EDIT, false, "-win32", nullptr},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.words) {
            shown += " " + word;
        }
        SCOPED_TRACE(shown + (c.slashOptions ? " (slash options)" : ""));
        const CommandLine line = parse(c);
        EXPECT_EQ(line.action, c.action);
        // The mode is compared only when the editor would start; in other rows the win32 column
        // has no effect.
        if (c.action == COMMAND_EDIT) {
            EXPECT_EQ(line.win32, c.win32);
        }
        // A file name is also checked when a second one is refused, since the first must be kept.
        if (c.action == COMMAND_EDIT || c.action == COMMAND_SECOND_FILE) {
            EXPECT_STREQ(line.file, c.file);
        }
        // EXPECT_STREQ takes nullptr as equal only to nullptr, so an empty string would not pass
        // for "no word".
        EXPECT_STREQ(line.word, c.word);
    }
}

}  // namespace
