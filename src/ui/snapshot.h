// Putting the whole text screen and the cursor position aside while the editor runs,
// and bringing them back when it ends.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/heap.h"

struct HeapBlockRelease {
    void operator()(uint8_t* block) const { heapFree(block); }
};

struct ScreenSnapshot {
    int16_t savedColumn;  // cursor position (1-based) when the screen was saved
    int16_t savedRow;
    // The 80 x 25 cells, two bytes each (character, attribute), row by row from the top
    // left; empty before a save, after a failed one and after the restore.
    std::unique_ptr<uint8_t[], HeapBlockRelease> cells;
};

// Saves the screen into snapshot and clears it; answers 1. On failure it reports it at
// the cursor, leaves the screen uncleared, takes no cells into the snapshot and answers 0.
int saveScreen(ScreenSnapshot& snapshot);

// Clears the screen in the current colours, writes the saved cells back and moves the
// cursor to where it was; a refused write is reported and leaves the screen cleared.
// Releases the cells either way. A snapshot holding no cells is left alone.
void restoreScreen(ScreenSnapshot& snapshot);
