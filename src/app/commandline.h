// The command line: `pelnocfg [-win32] [FILE]` for the editor, one of the commands that
// read or change the file from a script (--check, --list, --get, --set, --import),
// `--help` (also "/?" where options are written with a slash), `--version`. Read into a
// record before anything else happens, so that asking for help or a wrong word opens and
// creates nothing.
#pragma once

enum CommandAction {
    COMMAND_EDIT,            // the editor's run, on FILE when one is given
    COMMAND_HELP,            // the usage text on standard output, exit 0
    COMMAND_VERSION,         // the name and version on standard output, exit 0
    COMMAND_CHECK,           // read FILE and report, change nothing
    COMMAND_LIST,            // the profiles' names
    COMMAND_GET,             // a profile, or one of its lines, as a save writes it
    COMMAND_SET,             // values changed, then saved (every --set word)
    COMMAND_IMPORT,          // the profiles of a source added or replaced, then saved
    COMMAND_UNKNOWN_OPTION,  // `word` is no option of ours: one line on standard error, exit 2
    COMMAND_SECOND_FILE,     // `word` is a second FILE: one line on standard error, exit 2
    COMMAND_NO_ARGUMENT,     // `word` is an option that needs a value and has none, exit 2
    COMMAND_TWO_COMMANDS,    // `word` is a second command: one a run, exit 2
};

struct CommandLine {
    CommandAction action;
    bool win32;            // "-win32" was given (exact, case-sensitive)
    const char* file;      // the FILE operand, or nullptr
    const char* word;      // the word that made the command line wrong, or nullptr
    const char* argument;  // --get's PROFILE[.KEY], --import's SOURCE
    // COMMAND_SET: the PROFILE.KEY=VALUE of each --set, in order, are setCount of the
    // words of argv (nextSetting walks them).
    int setCount;
    int argc;
    char** argv;
};

// Exit status of a wrong command line.
inline constexpr int EXIT_USAGE = 2;

// Reads argv (the program name first). slashOptions: a word starting with '/' is an
// option too, and "/?" asks for help. "--" ends the options: every word after it is a
// FILE. An option's value follows its '=' or is the next word ("--get=default",
// "--get default"). A wrong word anywhere decides (the first one is named), then help,
// then version, then the command.
CommandLine parseCommandLine(int argc, char** argv, bool slashOptions);

// The value of the next --set after argv's word *index (start with 0), and *index moved to
// it; nullptr after the last.
const char* nextSetting(const CommandLine& commandLine, int* index);

// Writes what the action asks for on the standard streams and answers the exit status:
// 1 when the answer could not be written. For the editor and the commands it writes
// nothing and answers 0.
int answerCommandLine(const CommandLine& commandLine);
