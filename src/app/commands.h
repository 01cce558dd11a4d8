// The commands that read or change the INI file from a script: --check, --list, --get,
// --set, --import. They run on the editor's own reader, writer, lock and change check,
// with no screen: the answer goes to the standard output, every message to the standard
// error stream as "pelnocfg: FILE:LINE: MESSAGE", with the reader's and the writer's own
// words. No terminal is touched and no backup is made.
#pragma once

#include "app/commandline.h"

// Exit statuses: 0 done, 1 the file could not be read or written (no such profile or
// key, or the file is being edited, included), EXIT_USAGE a wrong key or value.
inline constexpr int EXIT_FAILED = 1;

// Runs the command of the command line (an action from COMMAND_CHECK to COMMAND_IMPORT)
// and answers the exit status.
int runCommand(const CommandLine& commandLine);
