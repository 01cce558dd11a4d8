// Loads the INI file: finds it, opens it, locks it, and reads it into a new
// configuration while copying it line by line into the backup file (the parsing is
// reader.h's). Prints its progress and at most one error; answers nullptr on failure.
// The file found is locked for the rest of the run, before the backup is made: when
// another pelnocfg is editing it, nothing is touched and inUse (when given) is set.
#pragma once

#include "config/configuration.h"

Configuration* loadConfiguration(bool* inUse = nullptr);

// The same load, found, locked and read alike, without a backup: for the commands that
// read the file or replace it whole, which keep no copy, and so create, empty or
// remove no pelnocfg.tmp (an editor's among them).
Configuration* loadConfigurationWithoutBackup(bool* inUse);
