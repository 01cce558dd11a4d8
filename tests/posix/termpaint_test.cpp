#include "platform/terminal/termpaint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/hosted/cp437.h"
#include "platform/terminal/paintsetup.h"
#include "support/vt_screen.h"

namespace {

// xterm's control strings.
std::string cursorAddress(int row, int column) {
    // Rows and columns count from 0 in the painter and from 1 on the terminal: row 5, column 10
    // becomes "\x1b[6;11H".
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}
std::string columnAddress(int column) { return "\x1b[" + std::to_string(column + 1) + "G"; }
std::string rowAddress(int row) { return "\x1b[" + std::to_string(row + 1) + "d"; }
std::string columnsRight(int count) { return "\x1b[" + std::to_string(count) + "C"; }
std::string columnsLeft(int count) { return "\x1b[" + std::to_string(count) + "D"; }
// Colours 0 to 7 use 30 to 37, and the bright ones 8 to 15 use 90 to 97: 82 + 8 = 90.
std::string foreground(int colour) { return "\x1b[" + std::to_string(colour < 8 ? 30 + colour : 82 + colour) + "m"; }
std::string background(int colour) { return "\x1b[" + std::to_string(40 + colour) + "m"; }

PaintTerminal xterm(PaintColours colours, bool utf8 = true) {
    PaintTerminal terminal{};
    terminal.cursorAddress = cursorAddress;
    terminal.columnAddress = columnAddress;
    terminal.rowAddress = rowAddress;
    terminal.columnsRight = columnsRight;
    terminal.columnsLeft = columnsLeft;
    terminal.foreground = foreground;
    terminal.background = background;
    terminal.cursorDown = "\n";
    terminal.cursorLeft = "\b";
    terminal.carriageReturn = "\r";
    terminal.resetAttributes = "\x1b[m";
    terminal.bold = "\x1b[1m";
    terminal.reverse = "\x1b[7m";
    terminal.clearScreen = "\x1b[H\x1b[2J";
    terminal.lineDrawingOn = "\x1b(0";
    terminal.lineDrawingOff = "\x1b(B";
    terminal.lineDrawing['q'] = 'q';
    terminal.lineDrawing['x'] = 'x';
    terminal.colours = colours;
    terminal.utf8 = utf8;
    terminal.backColourErase = true;
    terminal.safeLastCell = true;
    terminal.screenRows = SCREEN_ROWS;
    terminal.screenColumns = SCREEN_COLUMNS;
    return terminal;
}

using Cells = ScreenCell[SCREEN_ROWS][SCREEN_COLUMNS];

void fill(Cells& cells, ScreenCell with) {
    for (auto& row : cells) {
        for (ScreenCell& cell : row) {
            cell = with;
        }
    }
}

// The UTF-8 a terminal is sent for a CP437 character.
std::string glyphOf(uint8_t character) {
    std::string utf8;
    appendUtf8(utf8, cp437ToUnicode[character]);
    return utf8;
}

std::string_view shownGlyph(const VtCell& cell) { return {cell.bytes, cell.length}; }

// Every cell shows its character in its look; a blank only needs its background. The
// painter sends nothing the terminal would not act on, and never lets a character wrap.
void expectShows(const VtEmulator& terminal, const Cells& cells, PaintColours colours) {
    static_assert(VT_ROWS == SCREEN_ROWS && VT_COLUMNS == SCREEN_COLUMNS);
    int wrong = 0;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const ScreenCell cell = cells[row][column];
            const VtCell& shown = terminal.screen().cells[row][column];
            const PaintLook look = lookFor(cell.attribute, colours);
            const bool blank = cell.character == ' ' || cell.character == 0;
            const bool same = shownGlyph(shown) == glyphOf(cell.character) &&
                              shown.look.background == look.background && shown.look.reverse == look.reverse &&
                              (blank || (shown.look.foreground == look.foreground && shown.look.bold == look.bold));
            if (!same && ++wrong <= 3) {
                ADD_FAILURE() << "row " << row << ", column " << column;
            }
        }
    }
    EXPECT_EQ(terminal.ignoredSequences(), 0) << "a sequence the terminal does not know";
    EXPECT_EQ(terminal.wrappedCharacters(), 0) << "written past the margin";
}

// Paints random screens, each followed by a cursor move, and checks what the emulator
// shows after each; answers all the bytes sent.
std::string paintRandomScreens(const PaintTerminal& terminal, VtEmulator& emulator) {
    std::mt19937 random(7);
    static Cells cells;
    fill(cells, ScreenCell{' ', 0x07});
    PaintState state = unknownPaintState();
    // Few characters and looks, so that runs, blanks and repeats come up often.
    const uint8_t characters[] = {' ', 0, 'a', 'b', 0xC4, 0xB3, 0x1E};
    const uint8_t attributes[] = {0x07, 0x0F, 0x3F, 0x30, 0x0B, 0x70, 0x8F};
    std::string sent;
    for (int frame = 0; frame < 40; ++frame) {
        const int changes = frame % 5 == 0 ? 2000 : 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < changes; ++i) {
            ScreenCell& cell = cells[random() % SCREEN_ROWS][random() % SCREEN_COLUMNS];
            cell =
                ScreenCell{characters[random() % std::size(characters)], attributes[random() % std::size(attributes)]};
        }
        std::string out;
        paintCells(state, cells, terminal, out);
        const int row = static_cast<int>(random() % SCREEN_ROWS);
        const int column = static_cast<int>(random() % SCREEN_COLUMNS);
        paintCursor(state, row, column, terminal, out);
        emulator.feed(out);
        expectShows(emulator, cells, terminal.colours);
        EXPECT_EQ(emulator.screen().row, row);
        EXPECT_EQ(emulator.screen().column, column);
        sent += out;
    }
    return sent;
}

TEST(TermPaint, AnySequenceOfScreensIsShownExactly) {
    for (const PaintColours colours : {PaintColours::Sixteen, PaintColours::Eight, PaintColours::None}) {
        for (const bool backColourErase : {true, false}) {
            SCOPED_TRACE(static_cast<int>(colours) * 2 + backColourErase);
            PaintTerminal terminal = xterm(colours);
            terminal.backColourErase = backColourErase;
            VtEmulator emulator;
            paintRandomScreens(terminal, emulator);
        }
    }
}

// A terminal lower than the model shows the rows from firstRow, whichever it is from one
// paint to the next, and nothing is ever written below its last row.
TEST(TermPaint, ALowerTerminalShowsTheRowsFromTheFirstOneShown) {
    PaintTerminal terminal = xterm(PaintColours::Sixteen);
    terminal.screenRows = SCREEN_ROWS - 2;
    VtEmulator emulator;
    std::mt19937 random(11);
    static Cells cells;
    fill(cells, ScreenCell{' ', 0x07});
    PaintState state = unknownPaintState();
    for (const int firstRow : {0, 2, 1, 1, 0, 2}) {
        for (int i = 0; i < 300; ++i) {
            cells[random() % SCREEN_ROWS][random() % SCREEN_COLUMNS] =
                ScreenCell{static_cast<uint8_t>('a' + random() % 3), static_cast<uint8_t>(random() % 2 ? 0x07 : 0x3F)};
        }
        terminal.firstRow = firstRow;
        std::string out;
        paintCells(state, cells, terminal, out);
        emulator.feed(out);
        int wrong = 0;
        for (int row = 0; row < SCREEN_ROWS; ++row) {
            for (int column = 0; column < SCREEN_COLUMNS; ++column) {
                const bool shownRow = row < terminal.screenRows;
                const uint8_t expected = shownRow ? cells[firstRow + row][column].character : ' ';
                if (shownGlyph(emulator.screen().cells[row][column]) != glyphOf(expected) && ++wrong <= 3) {
                    ADD_FAILURE() << "first row " << firstRow << ": row " << row << ", column " << column;
                }
            }
        }
    }
}

TEST(TermPaint, TheFirstRowShownKeepsTheRowsThatHoldSomething) {
    struct Case {
        const char* what;
        std::vector<int> usedRows;  // 0-based rows with text
        int cursorRow;
        int terminalRows;
        int firstRow;
    };
    // The expected values follow from the lowest row that matters, either the last used one or the
    // cursor's. With text down to row 23 and 23 terminal rows, 23 + 1 - 23 = 1, so row 0 is given
    // up. With the cursor on row 24 it is 24 + 1 - 23 = 2. The result does not go below 0.
    const Case cases[] = {
        {"everything fits", {0, 24}, 24, 25, 0},
        {"the editor at 24 rows", {0, 1, 23}, 10, 24, 0},
        {"the editor at 23 rows: its title row goes", {0, 1, 23}, 10, 23, 1},
        {"text at the top, the cursor below it", {0, 5}, 6, 23, 0},
        {"console text scrolled to the bottom", {0, 23}, 24, 23, 2},
        {"the cursor on the last row below the text", {0, 10}, 24, 24, 1},
    };
    for (const Case& c : cases) {
        static Cells cells;
        fill(cells, ScreenCell{' ', 0x07});
        for (const int row : c.usedRows) {
            cells[row][3] = ScreenCell{'x', 0x07};
        }
        EXPECT_EQ(firstShownRow(cells, c.cursorRow, c.terminalRows), c.firstRow) << c.what;
    }
    // A row coloured but blank holds something too.
    static Cells coloured;
    fill(coloured, ScreenCell{' ', 0x07});
    coloured[24][0] = ScreenCell{' ', 0x30};
    EXPECT_EQ(firstShownRow(coloured, 0, 23), 2);
}

// A pseudo-terminal, for the line discipline the painter's strings go through.
struct PseudoTerminal {
    int controller = posix_openpt(O_RDWR | O_NOCTTY);
    int device = -1;
    PseudoTerminal() {
        // The device can be opened only after grantpt and unlockpt have succeeded, in that order.
        if (controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0) {
            device = open(ptsname(controller), O_RDWR | O_NOCTTY);
        }
    }
    ~PseudoTerminal() {
        close(device);
        close(controller);
    }
    void setLineFeedAddsReturn(bool adds) const {
        termios modes{};
        tcgetattr(device, &modes);
        // Clearing OPOST turns off output processing as a whole, so the ONLCR bit no longer
        // matters. For the other case both bits are needed.
        modes.c_oflag = adds ? (modes.c_oflag | OPOST | ONLCR) : (modes.c_oflag & ~static_cast<tcflag_t>(OPOST));
        tcsetattr(device, TCSANOW, &modes);
    }
};

TEST(TermPaint, TerminfoStringsAreSentWithoutPaddingTextAndLineFeedsOnlyWhereTheyStayLineFeeds) {
    struct Case {
        const char* type;
        bool lineFeedAddsReturn;
    };
    // vt100 pads cup, clear, sgr0, bold and rev ("$<5>"), and has the line feed as cud1.
    for (const Case& c : {Case{"vt100", true}, Case{"vt100", false}, Case{"xterm", true}}) {
        SCOPED_TRACE(std::string(c.type) + (c.lineFeedAddsReturn ? " with" : " without") + " CR added to LF");
        PseudoTerminal pty;
        ASSERT_GE(pty.device, 0);
        pty.setLineFeedAddsReturn(c.lineFeedAddsReturn);
        PaintTerminal terminal{};
        ASSERT_TRUE(paintTerminalForType(c.type, pty.device, true, &terminal));
        terminal.screenRows = SCREEN_ROWS;
        terminal.screenColumns = SCREEN_COLUMNS;
        VtEmulator emulator;
        emulator.setLineFeedAddsReturn(c.lineFeedAddsReturn);
        const std::string sent = paintRandomScreens(terminal, emulator);
        EXPECT_EQ(sent.find("$<"), std::string::npos);
    }
}

TEST(TermPaint, TerminalTypesThatCannotPlaceTheCursorAreRefused) {
    PseudoTerminal pty;
    ASSERT_GE(pty.device, 0);
    // One type that has no cursor addressing and one that has no entry at all; both have to give
    // false.
    for (const char* type : {"dumb", "no-such-terminal"}) {
        PaintTerminal terminal{};
        EXPECT_FALSE(paintTerminalForType(type, pty.device, true, &terminal)) << type;
    }
}

TEST(TermPaint, SendsOnlyWhatChanged) {
    const PaintTerminal terminal = xterm(PaintColours::Sixteen);
    static Cells cells;
    // A screen without blanks, so the first paint writes glyphs everywhere and the gaps below hold
    // a visible 'x'.
    fill(cells, ScreenCell{'x', 0x0F});
    PaintState state = unknownPaintState();
    std::string out;
    paintCells(state, cells, terminal, out);

    out.clear();
    paintCells(state, cells, terminal, out);
    EXPECT_EQ(out, "") << "an unchanged screen costs nothing";

    // The glyph leaves the cursor in column 11, where the next move starts; the buffer is still
    // empty from the paint before.
    cells[5][10].character = 'y';
    paintCells(state, cells, terminal, out);
    EXPECT_EQ(out, "\x1b[6;11Hy") << "one character: a move and the glyph, the colours stand";

    out.clear();
    // Column 20 is 9 to the right of 11, and "\x1b[9C" is one byte shorter than "\x1b[21G". Column
    // 22 keeps its old look, so it is stepped over and not written again. The foreground is the
    // same in 0x0F and 0x3F, hence the background alone is sent.
    cells[5][20] = ScreenCell{'a', 0x3F};
    cells[5][21] = ScreenCell{'b', 0x3F};
    cells[5][23] = ScreenCell{'c', 0x3F};
    paintCells(state, cells, terminal, out);
    EXPECT_EQ(out, "\x1b[9C\x1b[46mab\x1b[1Cc")
        << "along a row by a count of columns where that is shorter than the column's address, the background only "
           "when it changes";

    out.clear();
    // The cursor stands in column 24, so 6 columns lead to 30. The 'x' in column 31 costs one byte
    // to repeat, against four for a move over it.
    cells[5][30].character = 'd';
    cells[5][32].character = 'e';
    paintCells(state, cells, terminal, out);
    EXPECT_EQ(out, "\x1b[6C\x1b[40mdxe") << "a short gap in the same colours is written again";

    out.clear();
    // From column 33 it is 31 columns back: "\x1b[31D" takes 5 bytes, the address "\x1b[3G" takes
    // 4.
    cells[5][2].character = 'f';
    paintCells(state, cells, terminal, out);
    EXPECT_EQ(out, "\x1b[3Gf") << "back along the row by address where counting columns is longer";
}

TEST(TermPaint, TerminalsWithoutUtf8GetTheLineDrawingSetOrAStandIn) {
    const PaintTerminal terminal = xterm(PaintColours::Sixteen, false);
    static Cells cells;
    fill(cells, ScreenCell{' ', 0x07});
    PaintState state = unknownPaintState();
    std::string out;
    paintCells(state, cells, terminal, out);
    // The first paint is discarded; it leaves the colours set and the cursor at home, so the
    // string below needs neither.
    out.clear();
    cells[0][0] = ScreenCell{0xC4, 0x07};  // a horizontal line: in the set as 'q'
    cells[0][1] = ScreenCell{0xDA, 0x07};  // a corner: not in this terminal's set
    cells[0][2] = ScreenCell{0x01, 0x07};  // a smiling face: nothing shows it
    paintCells(state, cells, terminal, out);
    // Line drawing is switched off again before the '+', which would otherwise be read from that
    // set.
    EXPECT_EQ(out, "\x1b(0q\x1b(B+?") << "the cursor is home after the clear";
}

TEST(TermPaint, TheBottomRightCellIsLeftAloneWhereWritingItScrolls) {
    PaintTerminal terminal = xterm(PaintColours::Sixteen);
    // On a terminal exactly as wide as the model, a glyph in the last cell would scroll the
    // screen, so the 'z' is held back and just the 'y' beside it goes out.
    terminal.safeLastCell = false;
    static Cells cells;
    fill(cells, ScreenCell{' ', 0x07});
    PaintState state = unknownPaintState();
    std::string out;
    paintCells(state, cells, terminal, out);
    out.clear();
    cells[SCREEN_ROWS - 1][SCREEN_COLUMNS - 1].character = 'z';
    cells[SCREEN_ROWS - 1][SCREEN_COLUMNS - 2].character = 'y';
    paintCells(state, cells, terminal, out);
    EXPECT_EQ(out, "\x1b[25;79Hy");

    terminal.screenColumns = SCREEN_COLUMNS + 1;  // a wider terminal has room for it
    cells[SCREEN_ROWS - 1][SCREEN_COLUMNS - 1].character = 'w';
    out.clear();
    paintCells(state, cells, terminal, out);
    // No move is needed: the 'y' left the cursor on the last cell.
    EXPECT_EQ(out, "w");
}

}  // namespace

namespace {

// Both strings grow by one glyph per character. Without UTF-8 the vertical line has a look-alike
// in '|', while the arrow has none and becomes '?'.
TEST(TermPaint, TextLeftBehindUsesGlyphsOrStandIns) {
    std::string utf8;
    std::string ascii;
    for (uint8_t character : {uint8_t{'A'}, uint8_t{0xB3}, uint8_t{0x1B}}) {
        appendPlainGlyph(utf8, character, true);
        appendPlainGlyph(ascii, character, false);
    }
    EXPECT_EQ(utf8, "A\u2502\u2190");
    EXPECT_EQ(ascii, "A|?");
}

}  // namespace
