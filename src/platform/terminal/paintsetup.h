// What the painter is given of the terminal: its control strings, its colours and how
// its last column behaves, read from the terminal type terminfo has loaded. The choices
// made from them are pure code (paintTerminalFrom), so that tests can give any
// terminal's description.
#pragma once

#include <string>

#include "platform/terminal/termpaint.h"

// What the painter reads of a terminal type; the strings as they are sent (padding
// resolved), "" where the type has none.
struct PaintCapabilities {
    bool placesCursor;        // cup: the cursor goes anywhere
    bool clears;              // clear
    bool setsColours;         // setaf and setab: ANSI colours for text and background
    int colours;              // colors; -1 where the type does not say
    bool autoMargins;         // am: writing the last column wraps
    bool lateWrap;            // xenl: that wrap waits for the next character
    bool backColourErase;     // bce
    bool lineFeedAddsReturn;  // the line discipline sends a line feed as more than itself
    std::string cursorDown;   // cud1
    std::string cursorLeft;   // cub1
    std::string carriageReturn;
    std::string resetAttributes;  // sgr0
    std::string bold;
    std::string reverse;
    std::string clearScreen;
    std::string lineDrawingOn;  // smacs and rmacs
    std::string lineDrawingOff;
    std::string lineDrawingPairs;  // acsc: a VT100 line-drawing letter, then the byte that shows it
};

// Fills everything of paint but its formatting functions (which are terminfo's) and
// the screen's size. False for a terminal the painter cannot drive: one that cannot
// place the cursor or clear the screen (dumb, a printing terminal).
bool paintTerminalFrom(const PaintCapabilities& capabilities, bool utf8, PaintTerminal& paint);

// The loaded terminal type can show the screen (as paintTerminalFrom decides).
bool paintable();

// The name of the first parameterised string of the loaded terminal type that the
// painter formats and that asks for more than numbers (termformat.h), or nullptr when
// every one takes numbers only.
const char* unsafeParameterString();

// What the painter needs of the loaded terminal type, for output to outFd in its
// present line discipline; false where paintable is.
bool describePaint(int outFd, bool utf8, PaintTerminal& paint);

// What the painter is given on a terminal of this type (its strings as they are sent,
// padding resolved) with output to outFd in that file's present line discipline; false
// for a type that terminfo does not know or that the painter cannot drive. Loads the
// type into terminfo; for tests, not while the terminal is taken over.
bool paintTerminalForType(const char* type, int outFd, bool utf8, PaintTerminal* paint);
