// What the command line needs of the platform: the program's arguments, how options are
// written there, and the standard streams, which the answers to --help, --version and a wrong word go to
// without any console session (so they work piped or redirected).
#pragma once

// True where options may also start with '/' and "/?" asks for help (DOS, Windows).
extern const bool SLASH_OPTIONS;
// The program's name as its users type it at the prompt: "pelnocfg", "PELNOCFG" on DOS.
extern const char* const COMMAND_NAME;

// Write text to the standard output and standard error streams; '\n' ends a line, as
// the system's text files end it.
void writeStandardOutput(const char* text);
void writeStandardError(const char* text);

// The program's arguments as the system hands them over, taken by main before anything
// else. Where the C runtime's argv loses letters (on Windows it holds the ANSI code
// page, which turns other letters into '?'), *argc and *argv are replaced by the words
// of the system's own command line in UTF-8, kept for the run; elsewhere they stay.
void takeProgramArguments(int* argc, char*** argv);
