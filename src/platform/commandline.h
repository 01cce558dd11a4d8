// What the command line needs of the platform: the program's arguments, how options are
// written there, and the standard streams, which the answers to --help, --version and a wrong word go to
// without any console session (so they work piped or redirected).
#pragma once

// True where options may also start with '/' and "/?" asks for help (DOS, Windows).
extern const bool SLASH_OPTIONS;
// The program's name as its users type it at the prompt: "pelnocfg", "PELNOCFG" on DOS.
extern const char* const COMMAND_NAME;

#include <cstddef>

// Write text to the standard output and standard error streams; '\n' ends a line, as
// the system's text files end it. False when not all of it could be written (a full
// disk, a closed pipe); standardStreamError then tells why.
bool writeStandardOutput(const char* text);
bool writeStandardError(const char* text);
// Writes length bytes to the standard output as they are, line ends untouched: text in
// the INI file's own form, CR LF on every system.
bool writeStandardBytes(const char* bytes, std::size_t length);
// The system's text for the last failed write of a standard stream.
const char* standardStreamError();

// What --help says of this build: where the INI file is looked for when no FILE is
// named (lines of the help, each indented and ended by '\n'), and where the manual is.
extern const char* const HELP_PLACES;
extern const char* const HELP_MANUAL;

// The program's arguments as the system hands them over, taken by main before anything
// else. Where the C runtime's argv loses letters (on Windows it holds the ANSI code
// page, which turns other letters into '?'), *argc and *argv are replaced by the words
// of the system's own command line in UTF-8, kept for the run; elsewhere they stay.
void takeProgramArguments(int* argc, char*** argv);
