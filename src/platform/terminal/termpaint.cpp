#include "platform/terminal/termpaint.h"

#include <algorithm>
#include <optional>

#include "platform/hosted/cp437.h"

namespace {

// DOS colour numbers in ANSI order: DOS 1 is blue, ANSI 1 is red.
constexpr int8_t dosToAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr PaintLook PLAIN_LOOK{-1, -1, false, false};
constexpr uint8_t CLEARED_ATTRIBUTE = 0x07;  // light grey on black, what a cleared model holds

// How far the cursor goes by writing again the cells it passes, or by single steps,
// before only an address is tried.
constexpr int LONGEST_REWRITE = 8;
constexpr int MOST_STEPS = 4;

std::string repeated(const std::string& step, int count) {
    std::string steps;
    for (int i = 0; i < count; ++i) {
        steps += step;
    }
    return steps;
}

// Code page 437 glyphs that the terminal's line-drawing set can show, for terminals
// that are not UTF-8: the byte, the letter that names the glyph in that set, and the
// ASCII stand-in where the terminal lacks it.
struct LineDrawingGlyph {
    uint8_t byte;
    char letter;
    char standIn;
};

constexpr LineDrawingGlyph lineDrawingGlyphs[] = {
    {0xB3, 'x', '|'},  {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xCD, 'q', '-'}, {0xDA, 'l', '+'}, {0xC9, 'l', '+'},
    {0xD5, 'l', '+'},  {0xD6, 'l', '+'}, {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xB7, 'k', '+'}, {0xB8, 'k', '+'},
    {0xC0, 'm', '+'},  {0xC8, 'm', '+'}, {0xD3, 'm', '+'}, {0xD4, 'm', '+'}, {0xD9, 'j', '+'}, {0xBC, 'j', '+'},
    {0xBD, 'j', '+'},  {0xBE, 'j', '+'}, {0xC3, 't', '+'}, {0xC6, 't', '+'}, {0xC7, 't', '+'}, {0xCC, 't', '+'},
    {0xB4, 'u', '+'},  {0xB5, 'u', '+'}, {0xB6, 'u', '+'}, {0xB9, 'u', '+'}, {0xC2, 'w', '+'}, {0xD1, 'w', '+'},
    {0xD2, 'w', '+'},  {0xCB, 'w', '+'}, {0xC1, 'v', '+'}, {0xCF, 'v', '+'}, {0xD0, 'v', '+'}, {0xCA, 'v', '+'},
    {0xC5, 'n', '+'},  {0xD7, 'n', '+'}, {0xD8, 'n', '+'}, {0xCE, 'n', '+'}, {0xB0, 'a', ':'}, {0xB1, 'a', ':'},
    {0xB2, '0', '#'},  {0xDB, '0', '#'}, {0x1E, '-', '^'}, {0x1F, '.', 'v'}, {0x10, '+', '>'}, {0x11, ',', '<'},
    {0xF8, 'f', '\''}, {0xF1, 'g', '#'}, {0x07, '~', 'o'}, {0xF9, '~', 'o'}, {0xFA, '~', 'o'}, {0xF3, 'y', '<'},
    {0xF2, 'z', '>'},  {0xE3, '{', '*'}, {0x9C, '}', 'f'},
};

// The bytes that show one character, and whether they are meant for the line-drawing set.
struct Glyph {
    char bytes[4];
    uint8_t length;
    bool lineDrawing;
};

// Only a terminal that is not UTF-8 switches character sets; a UTF-8 one has every glyph.
bool switchesSets(const PaintTerminal& terminal) { return !terminal.utf8 && !terminal.lineDrawingOn.empty(); }

Glyph glyphFor(uint8_t character, const PaintTerminal& terminal) {
    Glyph glyph{};
    if (terminal.utf8) {
        std::string utf8;
        appendUtf8(utf8, cp437ToUnicode[character]);
        glyph.length = static_cast<uint8_t>(utf8.size() < sizeof glyph.bytes ? utf8.size() : sizeof glyph.bytes);
        utf8.copy(glyph.bytes, glyph.length);
        return glyph;
    }
    glyph.length = 1;
    if (character >= 0x20 && character < 0x7F) {
        glyph.bytes[0] = static_cast<char>(character);
        return glyph;
    }
    for (const LineDrawingGlyph& entry : lineDrawingGlyphs) {
        if (entry.byte == character) {
            const char shown = terminal.lineDrawing[static_cast<unsigned char>(entry.letter)];
            glyph.lineDrawing = shown != 0 && switchesSets(terminal);
            glyph.bytes[0] = glyph.lineDrawing ? shown : entry.standIn;
            return glyph;
        }
    }
    glyph.bytes[0] = character == 0 ? ' ' : '?';
    return glyph;
}

bool isBlank(uint8_t character) { return character == ' ' || character == 0; }

// Two cells look alike on this terminal: the same character in the same look, or both
// blank on the same background.
bool looksAlike(ScreenCell a, ScreenCell b, PaintColours colours) {
    if (a.character == b.character && a.attribute == b.attribute) {
        return true;
    }
    if (!isBlank(a.character) || !isBlank(b.character)) {
        return false;
    }
    const PaintLook lookA = lookFor(a.attribute, colours);
    const PaintLook lookB = lookFor(b.attribute, colours);
    return lookA.background == lookB.background && lookA.reverse == lookB.reverse;
}

// The look to write a cell with: a blank shows only its background, so it keeps the
// foreground and boldness the terminal has now.
PaintLook lookForGlyph(ScreenCell cell, const PaintState& state, const PaintTerminal& terminal) {
    PaintLook look = lookFor(cell.attribute, terminal.colours);
    if (isBlank(cell.character) && state.lookKnown) {
        look.foreground = state.look.foreground;
        look.bold = state.look.bold;
    }
    return look;
}

void setLook(PaintState& state, const PaintLook& target, const PaintTerminal& terminal, std::string& out) {
    if (state.lookKnown && state.look == target) {
        return;
    }
    // Bold and reverse can only be taken back all at once, with the colours.
    if (!state.lookKnown || (state.look.bold && !target.bold) || (state.look.reverse && !target.reverse)) {
        out += terminal.resetAttributes;
        state.look = PLAIN_LOOK;
        state.lineDrawing = -1;  // some terminals leave the set alone, others switch back
    }
    if (target.bold && !state.look.bold) {
        out += terminal.bold;
    }
    if (target.reverse && !state.look.reverse) {
        out += terminal.reverse;
    }
    if (terminal.colours != PaintColours::None) {
        if (target.foreground != state.look.foreground) {
            out += terminal.foreground(target.foreground);
        }
        if (target.background != state.look.background) {
            out += terminal.background(target.background);
        }
    }
    state.look = target;
    state.lookKnown = true;
}

void setLineDrawing(PaintState& state, bool on, const PaintTerminal& terminal, std::string& out) {
    if (state.lineDrawing == (on ? 1 : 0) || !switchesSets(terminal)) {
        return;
    }
    out += on ? terminal.lineDrawingOn : terminal.lineDrawingOff;
    state.lineDrawing = on ? 1 : 0;
}

// The bytes that take the cursor from where it is along the row to column by writing
// the cells it passes again, or false when those cells do not allow it (another look or
// character set) or it is not the shortest way.
bool rewriteTo(const PaintState& state, int column, const PaintTerminal& terminal, std::size_t budget,
               std::string& bytes) {
    const int row = state.row;
    for (int c = state.column; c < column; ++c) {
        const ScreenCell cell = state.shown[row][c];
        const Glyph glyph = glyphFor(cell.character, terminal);
        if (!state.lookKnown || lookForGlyph(cell, state, terminal) != state.look ||
            (switchesSets(terminal) && state.lineDrawing != (glyph.lineDrawing ? 1 : 0))) {
            return false;
        }
        bytes.append(glyph.bytes, glyph.length);
        if (bytes.size() >= budget) {
            return false;
        }
    }
    return true;
}

// The shortest way from the cursor's column to column along a row: a column address, a
// move by a number of columns, steps left, a carriage return, or (on the cursor's own
// row) the cells on the way written again. "" when the cursor is in that column; none
// when there is no way.
std::optional<std::string> alongRow(const PaintState& state, int column, bool onOwnRow, std::size_t budget,
                                    const PaintTerminal& terminal) {
    const int from = state.column;
    if (from == column) {
        return std::string();
    }
    std::optional<std::string> way;
    const auto shorter = [&way](std::string candidate) {
        if (!candidate.empty() && (!way || candidate.size() < way->size())) {
            way = std::move(candidate);
        }
    };
    if (terminal.columnAddress != nullptr) {
        shorter(terminal.columnAddress(column));
    }
    const auto& columnsBy = column > from ? terminal.columnsRight : terminal.columnsLeft;
    if (columnsBy != nullptr) {
        shorter(columnsBy(column > from ? column - from : from - column));
    }
    if (column < from && from - column <= MOST_STEPS) {
        shorter(repeated(terminal.cursorLeft, from - column));
    }
    if (column == 0) {
        shorter(terminal.carriageReturn);
    }
    if (onOwnRow && from < column && column - from <= LONGEST_REWRITE) {
        std::string rewrite;
        if (rewriteTo(state, column, terminal, way ? way->size() : budget, rewrite)) {
            shorter(std::move(rewrite));
        }
    }
    return way;
}

void markCursorAfterWrite(PaintState& state, const PaintTerminal& terminal) {
    ++state.column;
    if (state.column >= terminal.screenColumns) {
        state.row = -1;  // at the margin the next character wraps, or the cursor stays: not known
        state.column = -1;
    }
}

}  // namespace

PaintState unknownPaintState() {
    PaintState state{};
    state.valid = false;
    state.lookKnown = false;
    state.look = PLAIN_LOOK;
    state.lineDrawing = -1;
    state.row = -1;
    state.column = -1;
    return state;
}

PaintLook lookFor(uint8_t attribute, PaintColours colours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool bright = (foreground & 8) != 0;
    switch (colours) {
        case PaintColours::Sixteen:
            return PaintLook{static_cast<int8_t>(dosToAnsiColour[foreground & 7] + (bright ? 8 : 0)),
                             dosToAnsiColour[background], false, false};
        case PaintColours::Eight:
            return PaintLook{dosToAnsiColour[foreground & 7], dosToAnsiColour[background], bright, false};
        case PaintColours::None:
        default:
            return PaintLook{-1, -1, bright, background != 0};
    }
}

void paintCursor(PaintState& state, int row, int column, const PaintTerminal& terminal, std::string& out) {
    if (state.row == row && state.column == column) {
        return;
    }
    std::string best = terminal.cursorAddress(row, column);
    const auto consider = [&best](const std::string& candidate) {
        if (!candidate.empty() && candidate.size() < best.size()) {
            best = candidate;
        }
    };
    if (state.row >= 0 && state.column >= 0) {
        if (state.row == row) {
            if (const auto way = alongRow(state, column, true, best.size(), terminal)) {
                consider(*way);
            }
        } else if (state.row < row && row - state.row <= MOST_STEPS && !terminal.cursorDown.empty()) {
            if (const auto way = alongRow(state, column, false, best.size(), terminal)) {
                consider(repeated(terminal.cursorDown, row - state.row) + *way);
            }
        }
        if (state.column == column && terminal.rowAddress != nullptr) {
            consider(terminal.rowAddress(row));
        }
    }
    out += best;
    state.row = row;
    state.column = column;
}

void paintCells(PaintState& state, const ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS],
                const PaintTerminal& terminal, std::string& out) {
    bool paintAll = false;
    if (!state.valid) {
        // A cleared screen takes the current background where the terminal fills with it;
        // elsewhere it is the terminal's own, and every cell is painted.
        const bool filled = terminal.colours == PaintColours::None || terminal.backColourErase;
        if (terminal.colours != PaintColours::None && filled) {
            setLook(state, lookFor(CLEARED_ATTRIBUTE, terminal.colours), terminal, out);
        } else {
            out += terminal.resetAttributes;
            state.look = PLAIN_LOOK;
            state.lookKnown = true;
            state.lineDrawing = -1;
        }
        out += terminal.clearScreen;
        state.row = 0;
        state.column = 0;
        for (auto& row : state.shown) {
            for (ScreenCell& cell : row) {
                cell = ScreenCell{' ', CLEARED_ATTRIBUTE};
            }
        }
        paintAll = !filled;
        state.valid = true;
    }
    const int firstRow = terminal.firstRow < 0 ? 0 : terminal.firstRow;
    const int rows = std::min(SCREEN_ROWS - firstRow, terminal.screenRows);
    const int columns = std::min(SCREEN_COLUMNS, terminal.screenColumns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ScreenCell cell = cells[firstRow + row][column];
            ScreenCell& shown = state.shown[row][column];
            if (!paintAll && looksAlike(shown, cell, terminal.colours)) {
                continue;
            }
            shown = cell;
            if (row == terminal.screenRows - 1 && column == terminal.screenColumns - 1 && !terminal.safeLastCell) {
                continue;  // it would scroll the whole screen up
            }
            paintCursor(state, row, column, terminal, out);
            const Glyph glyph = glyphFor(cell.character, terminal);
            setLook(state, lookForGlyph(cell, state, terminal), terminal, out);
            setLineDrawing(state, glyph.lineDrawing, terminal, out);
            out.append(glyph.bytes, glyph.length);
            markCursorAfterWrite(state, terminal);
        }
    }
}

int firstShownRow(const ScreenCell (&cells)[SCREEN_ROWS][SCREEN_COLUMNS], int cursorRow, int terminalRows) {
    if (terminalRows >= SCREEN_ROWS) {
        return 0;
    }
    int lastUsed = cursorRow;
    for (int row = SCREEN_ROWS - 1; row > lastUsed; --row) {
        for (const ScreenCell& cell : cells[row]) {
            if (!isBlank(cell.character) || (cell.attribute & 0x70) != 0) {
                lastUsed = row;
                break;
            }
        }
    }
    return std::clamp(lastUsed - (terminalRows - 1), 0, SCREEN_ROWS - terminalRows);
}

void paintPlain(PaintState& state, const PaintTerminal& terminal, std::string& out) {
    setLineDrawing(state, false, terminal, out);
    out += terminal.resetAttributes;
    state.look = PLAIN_LOOK;
    state.lookKnown = true;
}

void appendPlainGlyph(std::string& out, uint8_t character, bool utf8) {
    PaintTerminal plain{};  // no line-drawing set: the stand-ins
    plain.utf8 = utf8;
    const Glyph glyph = glyphFor(character, plain);
    out.append(glyph.bytes, glyph.length);
}
