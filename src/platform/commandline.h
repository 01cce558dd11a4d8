// What the command line needs of the platform: how options are written there, and the
// standard streams, which the answers to --help, --version and a wrong word go to
// without any console session (so they work piped or redirected).
#pragma once

// True where options may also start with '/' and "/?" asks for help (DOS, Windows).
extern const bool SLASH_OPTIONS;

// Write text to the standard output and standard error streams; '\n' ends a line, as
// the system's text files end it.
void writeStandardOutput(const char* text);
void writeStandardError(const char* text);
