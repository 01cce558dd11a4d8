// The profile list: the editor's outer screen. "<New>" and the profiles in a scrolling
// list at the left of the frame, the selected profile's values beside it; from here
// profiles are created, deleted and opened in the profile editor.
#pragma once

#include <cstdint>

#include "config/configuration.h"

// Rows of the list box that show entries (screen rows 6 to 11).
inline constexpr int16_t LIST_ROWS = 6;

// Entry 0 is "<New>", entry k the profile in slot k - 1; the entry numbers reach every
// profile the table can hold, past the range of 16 bits. Brings selection into
// 0..profileCount and top so that the selection is on one of the six rows, then draws
// the rows, the selected one as a cyan bar, and the scroll marks when the entries do
// not fit.
void drawProfileList(const Configuration* configuration, int32_t& top, int32_t& selection);

// Runs the screen until the user leaves with Escape and "Save" (answer 1) or "Don't
// Save" (answer 0). A Save over a file that another program changed since it was read
// is asked about first; "No" stays in the list. The console output from before comes back afterwards, in light
// grey on black. When the screen cannot be put aside, answers 0 and draws nothing.
int runProfileList(Configuration* configuration);
