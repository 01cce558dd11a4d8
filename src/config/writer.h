// Rewrites the INI file the configuration was read from, in the normalised form.
// Answers 1 when the whole file is on disk, 0 after a reported failure.
#pragma once

#include "config/configuration.h"

int saveConfiguration(const Configuration* configuration);
