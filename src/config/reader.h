// Reads the INI file into a new configuration while copying it line by line into the
// backup file. Prints its progress and at most one error; answers nullptr on failure.
#pragma once

#include "config/configuration.h"

Configuration* loadConfiguration();
