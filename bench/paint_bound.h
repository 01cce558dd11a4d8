// The fewest bytes that turn one screen into another on a terminal: every changed
// character, plus for each run of changed cells in a row the shortest cursor move to
// its first cell (what the terminal's terminfo entry offers, or on the same row the
// cells on the way written again), plus the shortest changes of colours, attributes and
// character set that the changed cells need in the order they are written (row by row),
// plus the cursor's move to its place and a change of its visibility at the end.
//
// A floor for any painter that writes the changed cells row by row: cells written again
// to move are counted as though they needed no change of look.
#pragma once

#include <cstddef>
#include <string>

#include "support/vt_screen.h"

// The lengths of a terminal's control strings, read from terminfo.
struct BoundTerminal {
    std::size_t cursorAddress[VT_ROWS][VT_COLUMNS];
    std::size_t home;
    std::size_t columnAddress[VT_COLUMNS];  // 0: none
    std::size_t rowAddress[VT_ROWS];
    std::size_t columnsRight[VT_COLUMNS];  // by a count; 0: none
    std::size_t columnsLeft[VT_COLUMNS];
    std::size_t rowsDown[VT_ROWS];
    std::size_t rowsUp[VT_ROWS];
    std::size_t right, left, down, up, carriageReturn;  // single steps; 0: none
    std::size_t foreground[256];
    std::size_t background[256];
    std::size_t resetAttributes, bold, reverse, lineDrawingOn, lineDrawingOff;
    bool resetEndsLineDrawing;  // the reset string switches the line-drawing set off
    std::size_t cursorVisible, cursorHidden;
};

// Reads the terminfo entry of a terminal type; false when terminfo does not know it.
bool loadBoundTerminal(const std::string& type, BoundTerminal& terminal);

// The bound for painting after over before, from before's cursor and look.
std::size_t paintLowerBound(const VtScreen& before, const VtScreen& after, const BoundTerminal& terminal);
