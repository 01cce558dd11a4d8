#include "support/vt_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

VtCell blankCell(VtLook look) {
    VtCell cell{};
    cell.bytes[0] = ' ';
    cell.length = 1;
    cell.look = VtLook{look.foreground, look.background, false, false};
    return cell;
}

// The numbers of a control sequence's parameters; an empty one is 0.
std::vector<int> numbers(std::string_view parameters) {
    std::vector<int> values(1, 0);
    for (char c : parameters) {
        if (c == ';' || c == ':') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = values.back() * 10 + (c - '0');
        }
    }
    return values;
}

int atLeastOne(int value) { return value < 1 ? 1 : value; }

int utf8Length(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

VtScreen blankVtScreen() {
    VtScreen screen{};
    for (auto& row : screen.cells) {
        for (VtCell& cell : row) {
            cell = blankCell(VT_PLAIN);
        }
    }
    screen.cursorVisible = true;
    screen.look = VT_PLAIN;
    screen.g1LineDrawing = true;  // the linux console's G1 is the VT100 graphics set
    screen.top = 0;
    screen.bottom = VT_ROWS - 1;
    return screen;
}

bool vtIsBlank(const VtCell& cell) { return cell.length == 1 && cell.bytes[0] == ' '; }

bool vtLooksAlike(const VtCell& a, const VtCell& b) {
    if (vtIsBlank(a) && vtIsBlank(b)) {
        return a.look.background == b.look.background && a.look.reverse == b.look.reverse;
    }
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0 && a.lineDrawing == b.lineDrawing &&
           a.look == b.look;
}

int vtChangedCells(const VtScreen& a, const VtScreen& b) {
    int changed = 0;
    for (int row = 0; row < VT_ROWS; ++row) {
        for (int column = 0; column < VT_COLUMNS; ++column) {
            changed += vtLooksAlike(a.cells[row][column], b.cells[row][column]) ? 0 : 1;
        }
    }
    return changed;
}

void VtEmulator::feed(std::string_view bytes) {
    pending_.append(bytes);
    const std::string_view text = pending_;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0x1B) {
            if (i + 1 >= text.size()) {
                break;
            }
            if (text[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) {
                    ++end;
                }
                if (end >= text.size()) {
                    break;
                }
                csi(text.substr(i + 2, end - i - 2), text[end]);
                i = end + 1;
            } else if (text[i + 1] == '(' || text[i + 1] == ')' || text[i + 1] == '#') {
                if (i + 2 >= text.size()) {
                    break;
                }
                escape(text.substr(i + 1, 2));
                i += 3;
            } else {
                escape(text.substr(i + 1, 1));
                i += 2;
            }
        } else if (c < 0x20 || c == 0x7F) {
            control(static_cast<char>(c));
            ++i;
        } else {
            const auto length = static_cast<std::size_t>(utf8Length(c));
            if (i + length > text.size()) {
                break;
            }
            print(text.substr(i, length));
            i += length;
        }
    }
    pending_.erase(0, i);
}

void VtEmulator::scrollUp(int count) {
    VtScreen& s = screen_;
    for (int n = 0; n < count; ++n) {
        for (int row = s.top; row < s.bottom; ++row) {
            std::memcpy(s.cells[row], s.cells[row + 1], sizeof s.cells[row]);
        }
        erase(s.bottom, 0, s.bottom, VT_COLUMNS - 1);
    }
}

void VtEmulator::scrollDown(int count) {
    VtScreen& s = screen_;
    for (int n = 0; n < count; ++n) {
        for (int row = s.bottom; row > s.top; --row) {
            std::memcpy(s.cells[row], s.cells[row - 1], sizeof s.cells[row]);
        }
        erase(s.top, 0, s.top, VT_COLUMNS - 1);
    }
}

void VtEmulator::lineFeed() {
    VtScreen& s = screen_;
    s.wrapPending = false;
    if (s.row == s.bottom) {
        scrollUp(1);
    } else if (s.row < VT_ROWS - 1) {
        ++s.row;
    }
}

void VtEmulator::control(char c) {
    VtScreen& s = screen_;
    switch (c) {
        case '\r':
            s.column = 0;
            s.wrapPending = false;
            break;
        case '\n':
            if (lineFeedAddsReturn_) {
                s.column = 0;
            }
            lineFeed();
            break;
        case '\v':
        case '\f':
            lineFeed();
            break;
        case '\b':
            s.wrapPending = false;
            s.column = std::max(0, s.column - 1);
            break;
        case '\t':
            s.column = std::min(VT_COLUMNS - 1, (s.column / 8 + 1) * 8);
            break;
        case 0x0E:
            s.shiftedOut = true;
            break;
        case 0x0F:
            s.shiftedOut = false;
            break;
        default:
            break;  // the bell and the rest show nothing
    }
}

void VtEmulator::escape(std::string_view sequence) {
    VtScreen& s = screen_;
    if (sequence.size() == 2 && sequence[0] == '(') {
        s.g0LineDrawing = sequence[1] == '0';
    } else if (sequence.size() == 2 && sequence[0] == ')') {
        s.g1LineDrawing = sequence[1] == '0';
    } else if (sequence == "7") {
        saved_ = s;
    } else if (sequence == "8") {
        s.row = saved_.row;
        s.column = saved_.column;
        s.look = saved_.look;
        s.g0LineDrawing = saved_.g0LineDrawing;
        s.g1LineDrawing = saved_.g1LineDrawing;
        s.shiftedOut = saved_.shiftedOut;
        s.wrapPending = false;
    } else if (sequence == "D") {
        lineFeed();
    } else if (sequence == "E") {
        lineFeed();
        s.column = 0;
    } else if (sequence == "M") {
        s.wrapPending = false;
        if (s.row == s.top) {
            scrollDown(1);
        } else if (s.row > 0) {
            --s.row;
        }
    } else if (sequence == "c") {
        s = blankVtScreen();
    } else {
        ++ignoredSequences_;
    }
}

void VtEmulator::erase(int fromRow, int fromColumn, int toRow, int toColumn) {
    for (int row = fromRow; row <= toRow; ++row) {
        const int first = row == fromRow ? fromColumn : 0;
        const int last = row == toRow ? toColumn : VT_COLUMNS - 1;
        for (int column = first; column <= last; ++column) {
            screen_.cells[row][column] = blankCell(screen_.look);
        }
    }
}

void VtEmulator::csi(std::string_view parameters, char final) {
    VtScreen& s = screen_;
    if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '=')) {
        if (parameters[0] == '?' && (final == 'h' || final == 'l')) {
            for (int mode : numbers(parameters.substr(1))) {
                if (mode == 25) {
                    s.cursorVisible = final == 'h';
                } else if (mode == 1049) {
                    if (final == 'h') {
                        erase(0, 0, VT_ROWS - 1, VT_COLUMNS - 1);  // the alternate screen, cleared
                    }
                } else {
                    ++ignoredSequences_;
                }
            }
        } else {
            ++ignoredSequences_;
        }
        return;  // queries, the kitty keyboard protocol, the cursor's shape
    }
    const std::vector<int> p = numbers(parameters);
    const int first = p[0];
    const int second = p.size() > 1 ? p[1] : 0;
    const auto clampRow = [](int row) { return std::clamp(row, 0, VT_ROWS - 1); };
    const auto clampColumn = [](int column) { return std::clamp(column, 0, VT_COLUMNS - 1); };
    if (final != 'm' && final != 'b') {
        s.wrapPending = final == 'X' || final == 'K' ? s.wrapPending : false;
    }
    switch (final) {
        case 'H':
        case 'f':
            s.row = clampRow(atLeastOne(first) - 1);
            s.column = clampColumn(atLeastOne(second) - 1);
            break;
        case 'G':
        case '`':
            s.column = clampColumn(atLeastOne(first) - 1);
            break;
        case 'd':
            s.row = clampRow(atLeastOne(first) - 1);
            break;
        case 'C':
        case 'a':
            s.column = clampColumn(s.column + atLeastOne(first));
            break;
        case 'D':
            s.column = clampColumn(s.column - atLeastOne(first));
            break;
        case 'A':
            s.row = clampRow(s.row - atLeastOne(first));
            break;
        case 'B':
        case 'e':
            s.row = clampRow(s.row + atLeastOne(first));
            break;
        case 'J':
            if (first == 0) {
                erase(s.row, s.column, VT_ROWS - 1, VT_COLUMNS - 1);
            } else if (first == 1) {
                erase(0, 0, s.row, s.column);
            } else {
                erase(0, 0, VT_ROWS - 1, VT_COLUMNS - 1);
            }
            break;
        case 'K':
            if (first == 0) {
                erase(s.row, s.column, s.row, VT_COLUMNS - 1);
            } else if (first == 1) {
                erase(s.row, 0, s.row, s.column);
            } else {
                erase(s.row, 0, s.row, VT_COLUMNS - 1);
            }
            break;
        case 'X':
            erase(s.row, s.column, s.row, clampColumn(s.column + atLeastOne(first) - 1));
            break;
        case '@': {
            const int count = std::min(atLeastOne(first), VT_COLUMNS - s.column);
            VtCell* row = s.cells[s.row];
            std::memmove(row + s.column + count, row + s.column, sizeof(VtCell) * (VT_COLUMNS - s.column - count));
            erase(s.row, s.column, s.row, s.column + count - 1);
            break;
        }
        case 'P': {
            const int count = std::min(atLeastOne(first), VT_COLUMNS - s.column);
            VtCell* row = s.cells[s.row];
            std::memmove(row + s.column, row + s.column + count, sizeof(VtCell) * (VT_COLUMNS - s.column - count));
            erase(s.row, VT_COLUMNS - count, s.row, VT_COLUMNS - 1);
            break;
        }
        case 'L':
        case 'M':
            if (s.row >= s.top && s.row <= s.bottom) {
                const int top = s.top;
                s.top = s.row;
                if (final == 'L') {
                    scrollDown(atLeastOne(first));
                } else {
                    scrollUp(atLeastOne(first));
                }
                s.top = top;
                s.column = 0;
            }
            break;
        case 'S':
            scrollUp(atLeastOne(first));
            break;
        case 'T':
            scrollDown(atLeastOne(first));
            break;
        case 'r':
            s.top = clampRow(atLeastOne(first) - 1);
            s.bottom = p.size() > 1 && second > 0 ? clampRow(second - 1) : VT_ROWS - 1;
            s.row = 0;
            s.column = 0;
            break;
        case 'b':
            for (int n = 0; n < atLeastOne(first) && lastLength_ > 0; ++n) {
                print(std::string_view(last_, lastLength_));
            }
            break;
        case 'm':
            for (std::size_t i = 0; i < p.size(); ++i) {
                const int code = p[i];
                if (code == 0) {
                    s.look = VT_PLAIN;
                } else if (code == 1) {
                    s.look.bold = true;
                } else if (code == 7) {
                    s.look.reverse = true;
                } else if (code == 22) {
                    s.look.bold = false;
                } else if (code == 27) {
                    s.look.reverse = false;
                } else if (code >= 30 && code <= 37) {
                    s.look.foreground = static_cast<int8_t>(code - 30);
                } else if (code == 39) {
                    s.look.foreground = -1;
                } else if (code >= 40 && code <= 47) {
                    s.look.background = static_cast<int8_t>(code - 40);
                } else if (code == 49) {
                    s.look.background = -1;
                } else if (code >= 90 && code <= 97) {
                    s.look.foreground = static_cast<int8_t>(code - 90 + 8);
                } else if (code >= 100 && code <= 107) {
                    s.look.background = static_cast<int8_t>(code - 100 + 8);
                } else if ((code == 38 || code == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                    (code == 38 ? s.look.foreground : s.look.background) = static_cast<int8_t>(p[i + 2]);
                    i += 2;
                }
            }
            break;
        default:
            ++ignoredSequences_;  // window operations, modes, queries
            break;
    }
}

void VtEmulator::print(std::string_view character) {
    VtScreen& s = screen_;
    if (s.wrapPending) {
        ++wrappedCharacters_;
        s.column = 0;
        lineFeed();
    }
    VtCell& cell = s.cells[s.row][s.column];
    cell.length = static_cast<uint8_t>(std::min(character.size(), sizeof cell.bytes));
    std::memcpy(cell.bytes, character.data(), cell.length);
    cell.lineDrawing = character.size() == 1 && (s.shiftedOut ? s.g1LineDrawing : s.g0LineDrawing);
    cell.look = s.look;
    std::memcpy(last_, cell.bytes, cell.length);
    lastLength_ = cell.length;
    if (s.column == VT_COLUMNS - 1) {
        s.wrapPending = true;
    } else {
        ++s.column;
    }
}

bool writeVtScreens(const std::string& path, const std::vector<VtScreen>& screens) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(screens.data(), sizeof(VtScreen), screens.size(), file) == screens.size();
    return std::fclose(file) == 0 && written;
}

bool readVtScreens(const std::string& path, std::vector<VtScreen>& screens) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    VtScreen screen{};
    while (std::fread(&screen, sizeof screen, 1, file) == 1) {
        screens.push_back(screen);
    }
    std::fclose(file);
    return !screens.empty();
}
