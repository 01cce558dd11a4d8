// Painting the screen model on a terminal: the bytes that turn what the terminal shows
// into what the model holds. Only changed cells are sent, each colour or attribute only
// when it changes, and the cursor takes the shortest way from one change to the next.
// Pure code over the terminal's control strings, so that tests can run it against a
// small terminal emulation; the terminal layer supplies the strings from terminfo and
// writes the bytes out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.h"

enum class PaintColours : uint8_t {
    None,     // no colours: a background shows as reverse, a bright foreground as bold
    Eight,    // eight colours: a bright foreground shows as bold
    Sixteen,  // sixteen foreground colours on eight backgrounds
};

// How the terminal is driven. A formatting function answers the control string for
// its arguments (rows and columns 0-based); columnAddress, rowAddress and the column
// steps answer "" when the terminal has no such string, and may be left null.
struct PaintTerminal {
    std::string (*cursorAddress)(int row, int column);
    std::string (*columnAddress)(int column);
    std::string (*rowAddress)(int row);
    std::string (*columnsRight)(int count);  // the cursor count columns right or left
    std::string (*columnsLeft)(int count);
    std::string (*foreground)(int ansiColour);
    std::string (*background)(int ansiColour);
    // Single steps, "" where the terminal has none (or, for cursorDown, where the line
    // discipline would add a carriage return to it): one row down in the same column,
    // one column left, and to the start of the row.
    std::string cursorDown;
    std::string cursorLeft;
    std::string carriageReturn;
    std::string resetAttributes;  // every attribute and colour off
    std::string bold;
    std::string reverse;
    std::string clearScreen;  // blanks the screen and homes the cursor
    // The line-drawing set, for terminals that are not UTF-8: the strings that switch to
    // it and back, and the byte that shows each VT100 line-drawing letter (0: none).
    std::string lineDrawingOn;
    std::string lineDrawingOff;
    char lineDrawing[128];
    PaintColours colours;
    bool utf8;
    bool backColourErase;  // clearing fills with the current background colour
    bool safeLastCell;     // writing the bottom-right cell does not scroll the screen
    int screenRows;        // the terminal's size
    int screenColumns;
    // The model's row (0-based) shown on the terminal's top row. The rows from there that
    // fit on the terminal are painted, and the columns that fit.
    int firstRow;
};

// Of a terminal with fewer rows than the model (but at least MIN_SHOWN_ROWS), the model's
// first row shown (0-based): the rows that hold something, the last one that does or the
// cursor's row at the bottom; the model's top rows where everything fits.
inline constexpr int MIN_SHOWN_ROWS = SCREEN_ROWS - 2;
int firstShownRow(const ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS], int cursorRow, int terminalRows);

// How a cell looks on the terminal. A colour of -1 is the terminal's own.
struct PaintLook {
    int8_t foreground;
    int8_t background;
    bool bold;
    bool reverse;
    friend bool operator==(const PaintLook&, const PaintLook&) = default;
};

// What the painter knows of the terminal.
struct PaintState {
    bool valid;  // shown holds what the terminal shows; false: clear and paint it all
    ScreenCell shown[SCREEN_ROWS][SCREEN_COLUMNS];  // by the terminal's rows
    bool lookKnown;
    PaintLook look;
    int8_t lineDrawing;  // the line-drawing set is on (1), off (0), not known (-1)
    int row;             // the cursor, 0-based; -1 when not known
    int column;
};

// A state that knows nothing: the next paint clears the screen.
PaintState unknownPaintState();

// The look of a DOS attribute on a terminal with these colours.
PaintLook lookFor(uint8_t attribute, PaintColours colours);

// Appends what turns the terminal's screen into cells.
void paintCells(PaintState& state, const ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS],
                const PaintTerminal& terminal, std::string& out);

// Appends the shortest cursor move to (row, column), nothing when the cursor is there.
void paintCursor(PaintState& state, int row, int column, const PaintTerminal& terminal, std::string& out);

// Appends what leaves the terminal with plain attributes and the ordinary character
// set, for whatever writes to it next (the shell).
void paintPlain(PaintState& state, const PaintTerminal& terminal, std::string& out);

// The text of one character outside the painted screen (the run's text left behind at
// exit): its UTF-8 glyph, or on another terminal ASCII or a stand-in for it.
void appendPlainGlyph(std::string& out, uint8_t character, bool utf8);
