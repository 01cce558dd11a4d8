// The text screen: 80 columns by 25 rows of code page 437 characters, each with a
// DOS colour attribute, one cursor and one current attribute. Everything the program
// shows is drawn here; the terminal layer only presents this model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;
// Bytes of a saved rectangle covering the whole screen: character, attribute per cell.
inline constexpr int SCREEN_BUFFER_BYTES = SCREEN_COLUMNS * SCREEN_ROWS * 2;

// The DOS colour numbers the program's screens are drawn in (foreground 0 to 15,
// background 0 to 7): the console's own light grey on black, the editor's white, the
// cyan of a highlighted field and the red of a key bound twice.
inline constexpr int COLOUR_BLACK = 0;
inline constexpr int COLOUR_CYAN = 3;
inline constexpr int COLOUR_RED = 4;
inline constexpr int COLOUR_LIGHT_GREY = 7;
inline constexpr int COLOUR_WHITE = 15;

// The cursor shape the video BIOS reports for the normal underline cursor.
inline constexpr uint16_t CURSOR_SHAPE_UNDERLINE = 0x0607;

struct ScreenCell {
    uint8_t character;
    uint8_t attribute;  // bits 0-3 foreground, 4-6 background, 7 blink
};

struct Screen {
    ScreenCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int column;         // 1-based
    int row;            // 1-based
    uint8_t attribute;  // current attribute for output and clearing
    uint16_t cursorShape;
    unsigned pendingBells;  // beeps written but not yet sounded by the terminal
    uint64_t changeCount;   // bumped on every change, so the terminal can skip idle presents
    // Rows scrolled off the top and clears so far, for a console that keeps characters
    // beside the cells (the names it shows in characters of its own) to follow them.
    uint32_t scrolled;
    uint32_t cleared;
};

// The one process-wide screen.
Screen& screen();

// Back to the state at start: blanks in light grey on black, cursor at (1,1),
// the underline cursor shape. Tests call it before each case.
void resetScreen();

void clearScreen();
void setTextColor(int colour);
void setTextBackground(int colour);
void moveCursor(int column, int row);
int cursorColumn();
int cursorRow();

// Writes formatted text at the cursor and answers the number of characters written.
// "\r" goes to column 1, "\n" one row down in the same column, 7 beeps, 8 steps left;
// every other byte is a glyph. Output wraps after column 80 and scrolls past row 25.
int consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int consoleWrite(std::string_view text);
// The same with every byte a glyph, control characters included: for texts that come
// from a file or the user, which must never move the cursor or beep.
int consoleWriteGlyphs(std::string_view text);

// Writes the name of a file or folder (UTF-8) as consoleWriteGlyphs writes text; a
// console that shows more characters than code page 437 shows it in its own characters
// (see setNameGlyphs).
int consoleWriteName(const char* name);
// Such a console gives the glyphs the cells hold for a name (at most most; one a
// character it shows, the nearest code page 437 glyph or '?') and keeps the characters
// themselves for the cells from row and column on (1-based, Screen::scrolled rows
// scrolled off so far). Answers the number of glyphs, or -1 to have the name's bytes
// written as glyphs. nullptr (the start state) for none.
using NameGlyphs = int (*)(const char* name, int row, int column, uint8_t* glyphs, int most);
void setNameGlyphs(NameGlyphs glyphs);

// Test hook: while a transcript is set, consoleWrite also hands it every byte it is given,
// control characters included, with context. nullptr (the start state) turns it off.
using ConsoleTranscript = void (*)(const char* bytes, std::size_t length, void* context);
void setConsoleTranscript(ConsoleTranscript transcript, void* context);

// Copy cells off or onto the screen, two bytes a cell, row by row.
// Answer 0 for a rectangle that is not on the screen, else 1.
int readScreenRect(int left, int top, int right, int bottom, uint8_t* buffer);
int writeScreenRect(int left, int top, int right, int bottom, const uint8_t* buffer);

// The video BIOS cursor services: the shape word, start line in the high byte.
// Bit 5 of the start line hides the cursor.
inline constexpr uint16_t CURSOR_HIDDEN = 0x2000;
uint16_t readCursorShape();
void writeCursorShape(uint16_t shape);

// The 80 characters of a row (1-based), for tests and for the text left behind at exit.
std::string_view screenRowText(int row);
