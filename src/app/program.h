// The whole run, from the command line to the last key.
#pragma once

// Switches win32Mode on for exactly the one argument "-win32"; any other command line
// is ignored.
void takeCommandLine(int argc, char** argv);

// The run on the screen, from the banner to the last key: load, edit, save or not,
// then the backup removed or named. Needs a key source and the screen, not a terminal.
// Answers the exit status: 0, or 1 when another pelnocfg is editing the file found.
int runSession();

// Answers 1 when the user pressed Enter (go on), 0 for Escape (leave).
int showBanner();

// Deletes the backup file; a failure is reported and the run goes on.
void removeBackup();

// main(): the command line, the terminal, the session. Answers the exit status: 0, or 1
// when there is no terminal to run on or the file is being edited by another pelnocfg.
int runProgram(int argc, char** argv);
