#include "platform/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/common/formatted.h"

namespace {

Screen theScreen;
char rowScratch[SCREEN_COLUMNS];
ConsoleTranscript transcriptSink = nullptr;
NameGlyphs nameGlyphs = nullptr;
void* transcriptContext = nullptr;

constexpr uint8_t BLANK = ' ';
constexpr uint8_t INITIAL_ATTRIBUTE = COLOUR_BLACK << 4 | COLOUR_LIGHT_GREY;

// Blank cells take the current attribute, so clearing or scrolling fills with the background
// colour set last.
void blankRow(Screen& s, int rowIndex) {
    for (ScreenCell& cell : s.cells[rowIndex]) {
        cell = ScreenCell{BLANK, s.attribute};
    }
}

void scrollUp(Screen& s) {
    std::memmove(&s.cells[0], &s.cells[1], sizeof(s.cells[0]) * (SCREEN_ROWS - 1));
    blankRow(s, SCREEN_ROWS - 1);
    ++s.scrolled;
}

// The column stays as it is; on the last row the text moves up and the cursor's row does not
// change.
void lineFeed(Screen& s) {
    if (s.row == SCREEN_ROWS) {
        scrollUp(s);
    } else {
        ++s.row;
    }
}

void putGlyph(Screen& s, uint8_t byte) {
    s.cells[s.row - 1][s.column - 1] = ScreenCell{byte, s.attribute};
    // The wrap happens at once, not at the next character, so filling the bottom right cell
    // already scrolls the screen.
    if (s.column == SCREEN_COLUMNS) {
        s.column = 1;
        lineFeed(s);
    } else {
        ++s.column;
    }
}

bool rectOnScreen(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= SCREEN_COLUMNS && bottom <= SCREEN_ROWS && left <= right && top <= bottom;
}

// The screen starts blank in light grey on black, as a DOS text screen does.
const bool screenReady = (resetScreen(), true);

}  // namespace

Screen& screen() { return theScreen; }

void resetScreen() {
    theScreen.attribute = INITIAL_ATTRIBUTE;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        blankRow(theScreen, r);
    }
    theScreen.column = 1;
    theScreen.row = 1;
    theScreen.cursorShape = CURSOR_SHAPE_UNDERLINE;
    theScreen.pendingBells = 0;
    ++theScreen.cleared;
    ++theScreen.changeCount;
}

void clearScreen() {
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        blankRow(theScreen, r);
    }
    theScreen.column = 1;
    theScreen.row = 1;
    ++theScreen.cleared;
    ++theScreen.changeCount;
}

void setTextColor(int colour) {
    // The foreground takes the low four bits; bit 7 of the colour is the blink bit.
    const int blink = colour & 0x80;
    // Bits 4 to 6, the background, are kept: attribute 0x17 with colour 0x8E becomes 0x9E.
    theScreen.attribute = static_cast<uint8_t>((theScreen.attribute & 0x70) | (colour & 0x0F) | blink);
}

void setTextBackground(int colour) {
    // The foreground and the blink bit are kept, and only three bits of the colour count:
    // attribute 0x07 with colour 4 becomes 0x47.
    theScreen.attribute = static_cast<uint8_t>((theScreen.attribute & 0x8F) | ((colour & 0x07) << 4));
}

void moveCursor(int column, int row) {
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) {
        // A position off the screen is ignored as a whole, not clipped to the edge.
        return;
    }
    theScreen.column = column;
    theScreen.row = row;
    ++theScreen.changeCount;
}

int cursorColumn() { return theScreen.column; }
int cursorRow() { return theScreen.row; }

void setConsoleTranscript(ConsoleTranscript transcript, void* context) {
    transcriptSink = transcript;
    transcriptContext = context;
}

// Control bytes get no special treatment here: 7, 8, CR and LF are stored as cells and advance the
// cursor like any other byte.
int consoleWriteGlyphs(std::string_view text) {
    if (transcriptSink != nullptr) {
        transcriptSink(text.data(), text.size(), transcriptContext);
    }
    for (char c : text) {
        putGlyph(theScreen, static_cast<uint8_t>(c));
    }
    ++theScreen.changeCount;
    return static_cast<int>(text.size());
}

void setNameGlyphs(NameGlyphs glyphs) { nameGlyphs = glyphs; }

namespace {

// A name in the glyphs the console's hook gives; the name's bytes where it gives none.
__attribute__((noinline)) int writeNameGlyphs(const char* name) {
    constexpr int MOST = 4 * SCREEN_COLUMNS;  // a longer name is written as its bytes
    uint8_t glyphs[MOST];
    const int count = nameGlyphs(name, theScreen.row, theScreen.column, glyphs, MOST);
    if (count < 0) {
        return consoleWriteGlyphs(name);
    }
    if (transcriptSink != nullptr) {
        transcriptSink(name, std::strlen(name), transcriptContext);
    }
    for (int i = 0; i < count; ++i) {
        putGlyph(theScreen, glyphs[i]);
    }
    ++theScreen.changeCount;
    return count;
}

}  // namespace

int consoleWriteName(const char* name) {
    return nameGlyphs == nullptr ? consoleWriteGlyphs(name) : writeNameGlyphs(name);
}

int consoleWrite(std::string_view text) {
    if (transcriptSink != nullptr) {
        transcriptSink(text.data(), text.size(), transcriptContext);
    }
    Screen& s = theScreen;
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        switch (byte) {
            case '\r':
                s.column = 1;
                break;
            case '\n':
                // Only the row changes, so text that should start at the left edge needs a CR as
                // well.
                lineFeed(s);
                break;
            case 7:
                ++s.pendingBells;
                break;
            case 8:
                if (s.column > 1) {
                    --s.column;
                }
                break;
            default:
                putGlyph(s, byte);
                break;
        }
    }
    ++s.changeCount;
    return static_cast<int>(text.size());
}

int consolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = deliverFormatted<256>(
        0, [](std::string_view text) { return consoleWrite(text); }, format, args);
    va_end(args);
    return written;
}

// The buffer needs two bytes for each cell, edges included: 10 columns by 3 rows take 60 bytes. A
// rectangle that is not wholly on the screen answers 0 and leaves the buffer untouched.
int readScreenRect(int left, int top, int right, int bottom, uint8_t* buffer) {
    if (!rectOnScreen(left, top, right, bottom)) {
        return 0;
    }
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const ScreenCell& cell = theScreen.cells[r - 1][c - 1];
            *buffer++ = cell.character;
            *buffer++ = cell.attribute;
        }
    }
    return 1;
}

// Takes the layout readScreenRect produces, row by row with the character before its attribute, so
// a saved area can be put back. The cursor stays where it is.
int writeScreenRect(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!rectOnScreen(left, top, right, bottom)) {
        return 0;
    }
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            ScreenCell& cell = theScreen.cells[r - 1][c - 1];
            cell.character = *buffer++;
            cell.attribute = *buffer++;
        }
    }
    ++theScreen.changeCount;
    return 1;
}

uint16_t readCursorShape() { return theScreen.cursorShape; }

void writeCursorShape(uint16_t shape) {
    theScreen.cursorShape = shape;
    ++theScreen.changeCount;
}

// The view points into one shared buffer that the next call overwrites, and no zero ends it. A row
// off the screen reads as all spaces.
std::string_view screenRowText(int row) {
    std::memset(rowScratch, ' ', sizeof rowScratch);
    if (row >= 1 && row <= SCREEN_ROWS) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            rowScratch[c] = static_cast<char>(theScreen.cells[row - 1][c].character);
        }
    }
    return std::string_view(rowScratch, sizeof rowScratch);
}
