// The command line: `pelnocfg [-win32] [FILE]`, `--help` (also "/?" where options are
// written with a slash), `--version`. Read into a record before anything else happens,
// so that asking for help or a wrong word opens and creates nothing.
#pragma once

enum CommandAction {
    COMMAND_EDIT,            // the editor's run, on FILE when one is given
    COMMAND_HELP,            // the usage text on standard output, exit 0
    COMMAND_VERSION,         // the name and version on standard output, exit 0
    COMMAND_UNKNOWN_OPTION,  // `word` is no option of ours: one line on standard error, exit 2
    COMMAND_SECOND_FILE,     // `word` is a second FILE: one line on standard error, exit 2
};

struct CommandLine {
    CommandAction action;
    bool win32;        // "-win32" was given (exact, case-sensitive)
    const char* file;  // the FILE operand, or nullptr
    const char* word;  // the word that made the command line wrong, or nullptr
};

// Exit status of a wrong command line.
inline constexpr int EXIT_USAGE = 2;

// Reads argv (the program name first). slashOptions: a word starting with '/' is an
// option too, and "/?" asks for help. "--" ends the options: every word after it is a
// FILE. A wrong word anywhere decides (the first one is named), then help, then version.
CommandLine parseCommandLine(int argc, char** argv, bool slashOptions);

// Writes what the action asks for on the standard streams and answers the exit status;
// for COMMAND_EDIT it writes nothing and answers 0.
int answerCommandLine(const CommandLine& commandLine);
