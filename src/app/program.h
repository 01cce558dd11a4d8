// The whole run, from the command line to the last key.
#pragma once

// Reads the command line. For a run of the editor it sets win32Mode and the FILE to
// edit and answers -1; for --help, --version or a wrong command line it writes the
// answer on the standard streams and answers the exit status, having touched nothing;
// a command (--check, --get, ...) it runs, with no console session, and answers its
// exit status.
int takeCommandLine(int argc, char** argv);

// The run on the screen, from the banner to the last key: load, edit, save or not,
// then the backup removed or named. Needs a key source and the screen, not a terminal.
// Answers the exit status: 0, or 1 when another pelnocfg is editing the file found.
int runSession();

// Answers 1 when the user pressed Enter (go on), 0 for Escape (leave).
int showBanner();

// Deletes the backup file; a failure is reported and the run goes on.
void removeBackup();

// main(): the command line, the terminal, the session. Answers the exit status: 0, or 1
// when there is no terminal to run on or the file is being edited by another pelnocfg,
// or 2 for a wrong command line.
int runProgram(int argc, char** argv);
