// The profile editor: one profile's name, screen modes, key bindings and touch-pad
// mouse options, edited in place inside the editor frame.
#pragma once

#include "config/configuration.h"

// Edits profile until the user presses Escape; configuration is consulted for the
// names of the other profiles when renaming. Expects the frame and the key-bindings
// panel on screen, and leaves them so, with the profile's values shown and none
// highlighted; the last help texts stay on the prompt lines. slot is the profile's
// place in configuration's table, or -1 when it stands in none. Answers 1.
int runProfileEditor(Profile* profile, Configuration* configuration, int32_t slot);
