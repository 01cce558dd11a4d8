/*
 * Works out how few bytes take a terminal from one VtScreen to another. loadBoundTerminal() has to
 * fill a BoundTerminal first, turning a terminfo entry into string lengths, with 0 for a string
 * the terminal lacks. paintLowerBound() then walks the changed cells row by row, adding each
 * cell's bytes and the cheapest move() to it, and collects the looks they need. lookChanges()
 * prices those looks in one search over the whole sequence, since the best look for a blank
 * depends on its neighbours. When strings compete for a minimum, orNone() turns a length of 0 into
 * NONE, so that a missing string does not pass for a free one.
 */
#include "paint_bound.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// Last: terminfo's header names its capabilities as macros.
#include <curses.h>
#include <term.h>

namespace {

// The cost of what the terminal cannot do. A quarter of the range leaves room for adding: if both
// directions in move() are NONE, their sum is half the range and still loses to a real cost
// instead of wrapping round to a small number.
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max() / 4;

// tigetstr() has two ways to fail: null for a string the entry lacks, and (char*)-1 for a name
// that is no string capability. Both become null here, so that callers have one case to test.
const char* stringCapability(const char* name) {
    char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::size_t length(const char* name) {
    const char* value = stringCapability(name);
    return value != nullptr ? std::strlen(value) : 0;
}

// Only the length is kept, because tiparm() reuses its buffer on later calls. A missing format
// gives 0, the same mark for "none" that length() gives.
std::size_t formattedLength(const char* format, int first) {
    if (format == nullptr) {
        return 0;
    }
    const char* text = tiparm(format, first);
    return text != nullptr ? std::strlen(text) : 0;
}

// A length of 0 is a string the terminal does not have.
std::size_t orNone(std::size_t value) { return value == 0 ? NONE : value; }

// What a changed cell asks of the terminal's state when it is written.
struct Need {
    VtLook look;
    bool lineDrawing;
    bool blank;  // only the background (and reverse) matter
    friend bool operator==(const Need&, const Need&) = default;
};

// One setting of the terminal between two writes; lookChanges() searches for the cheapest path
// through these.
struct State {
    VtLook look;
    bool lineDrawing;
};

// A blank shows no glyph, so its foreground, boldness and character set are left open: after a
// bold letter, a blank on the same background asks for no change.
bool satisfies(const State& state, const Need& need) {
    if (need.blank) {
        return state.look.background == need.look.background && state.look.reverse == need.look.reverse;
    }
    return state.look == need.look && state.lineDrawing == need.lineDrawing;
}

// A negative colour is the terminal's default, which has no entry in the table. NONE rules out
// setting it directly, and lookChange() gets there through the reset.
std::size_t colourLength(const std::size_t (&table)[256], int colour) {
    return colour < 0 ? NONE : orNone(table[colour]);
}

// The shortest change of look from one state to another: adding attributes and
// colours, or everything off first and then what the new look has.
std::size_t lookChange(const State& from, const State& to, const BoundTerminal& t) {
    std::size_t best = NONE;
    const std::size_t lineDrawingSwitch = to.lineDrawing ? orNone(t.lineDrawingOn) : orNone(t.lineDrawingOff);
    // Boldness, reverse and a set colour are taken away only by the reset here. Going from bold to
    // not bold in the same colours therefore bars the adding route and costs the reset plus both
    // colours again.
    const bool removes = (from.look.bold && !to.look.bold) || (from.look.reverse && !to.look.reverse) ||
                         (to.look.foreground < 0 && from.look.foreground >= 0) ||
                         (to.look.background < 0 && from.look.background >= 0);
    if (!removes) {
        std::size_t cost = 0;
        cost += to.look.bold && !from.look.bold ? orNone(t.bold) : 0;
        cost += to.look.reverse && !from.look.reverse ? orNone(t.reverse) : 0;
        cost += to.look.foreground != from.look.foreground ? colourLength(t.foreground, to.look.foreground) : 0;
        cost += to.look.background != from.look.background ? colourLength(t.background, to.look.background) : 0;
        cost += to.lineDrawing != from.lineDrawing ? lineDrawingSwitch : 0;
        best = std::min(best, cost);
    }
    // The reset route is priced even if nothing has to be removed. It pays for everything the new
    // look has, including what was already on, because the reset cleared it.
    std::size_t cost = orNone(t.resetAttributes);
    cost += to.look.bold ? orNone(t.bold) : 0;
    cost += to.look.reverse ? orNone(t.reverse) : 0;
    cost += to.look.foreground >= 0 ? colourLength(t.foreground, to.look.foreground) : 0;
    cost += to.look.background >= 0 ? colourLength(t.background, to.look.background) : 0;
    // If the reset also ends line drawing, a target that draws lines must switch it on again,
    // though it was on before; a target that does not gets the switch for nothing.
    const bool lineDrawingAfterReset = t.resetEndsLineDrawing ? false : from.lineDrawing;
    cost += to.lineDrawing != lineDrawingAfterReset ? lineDrawingSwitch : 0;
    return std::min(best, cost);
}

// The shortest cursor move; a row of -1 is a cursor whose place is not known. Along
// its own row the cursor can also go right by writing the cells on the way again: their
// bytes are counted, as though they all were in the look of the moment.
std::size_t move(const VtScreen& screen, int fromRow, int fromColumn, int row, int column, const BoundTerminal& t) {
    if (fromRow == row && fromColumn == column) {
        return 0;
    }
    // Absolute addressing works from anywhere, so it is the first candidate; the relative moves
    // below need a known starting place.
    std::size_t best = orNone(t.cursorAddress[row][column]);
    if (row == 0 && column == 0) {
        best = std::min(best, orNone(t.home));
    }
    if (fromRow < 0) {
        return best;
    }
    // Rows and columns are priced apart and added. From row 3, column 10 to row 5, column 0, with
    // one-byte down and carriage return strings, that is 2 steps down and 1 return: 3 bytes, if no
    // other string is shorter.
    std::size_t vertical = NONE;
    if (row == fromRow) {
        vertical = 0;
    } else {
        vertical = orNone(t.rowAddress[row]);
        const int rowSteps = row > fromRow ? row - fromRow : fromRow - row;
        const std::size_t step = row > fromRow ? t.down : t.up;
        const std::size_t byCount = row > fromRow ? t.rowsDown[rowSteps] : t.rowsUp[rowSteps];
        vertical = std::min(vertical, orNone(byCount));
        if (step != 0) {
            vertical = std::min(vertical, step * static_cast<std::size_t>(rowSteps));
        }
    }
    std::size_t horizontal = NONE;
    if (column == fromColumn) {
        horizontal = 0;
    } else {
        horizontal = orNone(t.columnAddress[column]);
        const int columnSteps = column > fromColumn ? column - fromColumn : fromColumn - column;
        const std::size_t step = column > fromColumn ? t.right : t.left;
        const std::size_t byCount = column > fromColumn ? t.columnsRight[columnSteps] : t.columnsLeft[columnSteps];
        horizontal = std::min(horizontal, orNone(byCount));
        if (step != 0) {
            horizontal = std::min(horizontal, step * static_cast<std::size_t>(columnSteps));
        }
        // A carriage return makes column 0 a second starting point, from which the cursor goes
        // right by a count or by single steps. This can beat going left when the target is near
        // the margin.
        if (t.carriageReturn != 0) {
            std::size_t fromStart = column == 0 ? 0 : orNone(t.columnsRight[column]);
            if (column > 0 && t.right != 0) {
                fromStart = std::min(fromStart, t.right * static_cast<std::size_t>(column));
            }
            horizontal = std::min(horizontal, t.carriageReturn + fromStart);
        }
    }
    // Going from column 5 to column 8 writes the cells of columns 5, 6 and 7 again; the target's
    // own bytes are added by paintLowerBound(). It works only to the right and within the row.
    if (row == fromRow && column > fromColumn) {
        std::size_t rewrite = 0;
        for (int c = fromColumn; c < column; ++c) {
            rewrite += screen.cells[row][c].length;
        }
        horizontal = std::min(horizontal, rewrite);
    }
    return std::min(best, vertical + horizontal);
}

// The cheapest way through the needs in order, over every state that can meet them.
std::size_t lookChanges(const State& start, const std::vector<Need>& needs, const BoundTerminal& t) {
    if (needs.empty()) {
        return 0;
    }
    // Candidate states: the looks asked for, a blank's with every foreground and
    // boldness that occurs (the start's too), in either character set.
    std::vector<std::pair<int8_t, bool>> foregrounds;  // colour and boldness
    // The start's look and VT_PLAIN's foreground join those the cells ask for, so that a blank may
    // also be written in a foreground no changed cell names. Duplicates are dropped because the
    // search below takes time with the square of the number of states.
    std::vector<std::pair<int8_t, bool>> backgrounds;  // colour and reverse
    const auto add = [](std::vector<std::pair<int8_t, bool>>& values, std::pair<int8_t, bool> value) {
        if (std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    };
    add(foregrounds, {start.look.foreground, start.look.bold});
    add(foregrounds, {VT_PLAIN.foreground, VT_PLAIN.bold});
    add(backgrounds, {start.look.background, start.look.reverse});
    for (const Need& need : needs) {
        if (!need.blank) {
            add(foregrounds, {need.look.foreground, need.look.bold});
        }
        add(backgrounds, {need.look.background, need.look.reverse});
    }
    std::vector<State> states;
    for (const auto& [background, reverse] : backgrounds) {
        for (const auto& [foreground, bold] : foregrounds) {
            for (bool lineDrawing : {false, true}) {
                states.push_back(State{VtLook{foreground, background, bold, reverse}, lineDrawing});
            }
        }
    }
    // cost[i] is the cheapest way to have met the needs so far and be in state i now; NONE marks a
    // state that does not meet the latest need.
    std::vector<std::size_t> cost(states.size(), NONE);
    std::vector<std::size_t> next(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (satisfies(states[i], needs[0])) {
            cost[i] = lookChange(start, states[i], t);
            if (states[i].look == start.look && states[i].lineDrawing == start.lineDrawing) {
                cost[i] = 0;
            }
        }
    }
    // Each need extends the paths of the one before. For a bold letter, a blank and the same bold
    // letter on one background, the letter's state meets all three, so the path that stays in it
    // pays nothing after the first.
    for (std::size_t n = 1; n < needs.size(); ++n) {
        for (std::size_t i = 0; i < states.size(); ++i) {
            next[i] = NONE;
            if (!satisfies(states[i], needs[n])) {
                continue;
            }
            for (std::size_t j = 0; j < states.size(); ++j) {
                if (cost[j] >= NONE) {
                    continue;
                }
                const bool same = i == j;
                next[i] = std::min(next[i], cost[j] + (same ? 0 : lookChange(states[j], states[i], t)));
            }
        }
        cost.swap(next);
    }
    return *std::min_element(cost.begin(), cost.end());
}

}  // namespace

// The lengths are copied into t while the entry is current, since del_curterm() frees its strings.
// The caller's cur_term is put back on success and on failure, so a curses terminal already in use
// stays current. Passing &error makes setupterm() return on an unknown type instead of ending the
// program.
bool loadBoundTerminal(const std::string& type, BoundTerminal& t) {
    TERMINAL* previous = cur_term;
    int error = 0;
    if (setupterm(type.c_str(), STDERR_FILENO, &error) != OK) {
        set_curterm(previous);
        return false;
    }
    t = BoundTerminal{};
    const char* cup = stringCapability("cup");
    for (int row = 0; row < VT_ROWS; ++row) {
        for (int column = 0; column < VT_COLUMNS; ++column) {
            // The length depends on the place, hence a table: with an ANSI cup, row 0, column 0
            // gives ESC [1;1H, 6 bytes, and row 9, column 9 gives ESC [10;10H, 8 bytes. Rows and
            // columns are passed from 0; the string itself adds one where the terminal counts from
            // 1.
            const char* text = cup != nullptr ? tiparm(cup, row, column) : nullptr;
            t.cursorAddress[row][column] = text != nullptr ? std::strlen(text) : 0;
        }
        t.rowAddress[row] = formattedLength(stringCapability("vpa"), row);
        t.rowsDown[row] = formattedLength(stringCapability("cud"), row);
        t.rowsUp[row] = formattedLength(stringCapability("cuu"), row);
    }
    for (int column = 0; column < VT_COLUMNS; ++column) {
        t.columnAddress[column] = formattedLength(stringCapability("hpa"), column);
        t.columnsRight[column] = formattedLength(stringCapability("cuf"), column);
        t.columnsLeft[column] = formattedLength(stringCapability("cub"), column);
    }
    t.home = length("home");
    t.right = length("cuf1");
    t.left = length("cub1");
    t.down = length("cud1");
    t.up = length("cuu1");
    t.carriageReturn = length("cr");
    // tigetnum() is negative if the entry has no such number; the loop then does not run and the
    // colours keep length 0.
    const int colours = tigetnum("colors");
    for (int colour = 0; colour < 256 && colour < colours; ++colour) {
        t.foreground[colour] = formattedLength(stringCapability("setaf"), colour);
        t.background[colour] = formattedLength(stringCapability("setab"), colour);
    }
    t.resetAttributes = length("sgr0");
    t.bold = length("bold");
    t.reverse = length("rev");
    t.lineDrawingOn = length("smacs");
    t.lineDrawingOff = length("rmacs");
    const char* reset = stringCapability("sgr0");
    const char* off = stringCapability("rmacs");
    // Found by looking for the rmacs string inside sgr0, as where rmacs is ESC (B and sgr0 is ESC
    // (B ESC [m.
    t.resetEndsLineDrawing = reset != nullptr && off != nullptr && std::strstr(reset, off) != nullptr;
    t.cursorVisible = length("cnorm");
    t.cursorHidden = length("civis");
    del_curterm(cur_term);
    set_curterm(previous);
    return true;
}

// The cursor and the look carry over from before, and cells that look alike in both screens cost
// nothing unless a move writes them again.
std::size_t paintLowerBound(const VtScreen& before, const VtScreen& after, const BoundTerminal& t) {
    std::size_t bytes = 0;
    int row = before.row;
    int column = before.column;
    std::vector<Need> needs;
    for (int r = 0; r < VT_ROWS; ++r) {
        for (int c = 0; c < VT_COLUMNS; ++c) {
            const VtCell& cell = after.cells[r][c];
            if (vtLooksAlike(before.cells[r][c], cell)) {
                continue;
            }
            bytes += move(after, row, column, r, c, t);  // nothing within a run
            bytes += cell.length;
            const Need need{cell.look, cell.lineDrawing, vtIsBlank(cell)};
            // Neighbouring cells with equal needs share one entry, so the search grows with the
            // changes of look and not with the number of cells.
            if (needs.empty() || !(needs.back() == need)) {
                needs.push_back(need);
            }
            row = r;
            column = c < VT_COLUMNS - 1 ? c + 1 : c;  // at the margin the cursor stays, its wrap pending
        }
    }
    // While shifted out the terminal draws with G1, otherwise with G0.
    const bool lineDrawingNow = before.shiftedOut ? before.g1LineDrawing : before.g0LineDrawing;
    bytes += lookChanges(State{before.look, lineDrawingNow}, needs, t);
    // A hidden cursor's place cannot be seen, so moving it there is not charged.
    if (after.cursorVisible) {
        bytes += move(after, row, column, after.row, after.column, t);
    }
    if (after.cursorVisible != before.cursorVisible) {
        bytes += after.cursorVisible ? t.cursorVisible : t.cursorHidden;
    }
    return bytes;
}
