// A small emulation of the two terminals the benchmarks drive (xterm-256color and linux),
// and that the painter's tests paint on: what the bytes a program writes do to an 80x25
// screen, cell by cell with each cell's look, so that the screens before and after a key
// can be compared, and painted again by other means (bench/curses_reference.cpp).
//
// It knows what the program and curses send to these terminals: cursor addresses and
// moves, colours and attributes, clearing, the character sets, UTF-8 text and the
// pending wrap after the last column, and what curses moves lines with (scrolling
// regions, inserting and deleting lines and characters, repeats). Modes it has no use for (the
// keypad, window operations, queries) are read and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int VT_ROWS = 25;
inline constexpr int VT_COLUMNS = 80;

// Colours are ANSI numbers; -1 is the terminal's own.
struct VtLook {
    int8_t foreground;
    int8_t background;
    bool bold;
    bool reverse;
    friend bool operator==(const VtLook&, const VtLook&) = default;
};

inline constexpr VtLook VT_PLAIN{-1, -1, false, false};

struct VtCell {
    char bytes[4];  // the UTF-8 character, or the one byte shown from the line-drawing set
    uint8_t length;
    bool lineDrawing;
    VtLook look;
};

struct VtScreen {
    VtCell cells[VT_ROWS][VT_COLUMNS];
    int row;  // the cursor, 0-based
    int column;
    bool wrapPending;  // the last column was written: the next character goes to the next row
    bool cursorVisible;
    VtLook look;  // what the next character is written in
    bool g0LineDrawing;
    bool g1LineDrawing;
    bool shiftedOut;  // G1 is in use (SO), else G0
    int top;          // the scrolling region's rows
    int bottom;
};

VtScreen blankVtScreen();

// A blank cell shows only its background.
bool vtIsBlank(const VtCell& cell);
// Two cells look alike: the same character in the same look, or both blank on the same
// background.
bool vtLooksAlike(const VtCell& a, const VtCell& b);
// The cells where two screens do not look alike.
int vtChangedCells(const VtScreen& a, const VtScreen& b);

class VtEmulator {
public:
    VtEmulator() : screen_(blankVtScreen()) {}
    // Interprets bytes; a sequence cut off at the end is kept for the next call.
    void feed(std::string_view bytes);
    const VtScreen& screen() const { return screen_; }
    // The line discipline in front of the terminal turns each line feed into a carriage
    // return and a line feed (a pseudo-terminal's ONLCR).
    void setLineFeedAddsReturn(bool adds) { lineFeedAddsReturn_ = adds; }
    // What was read and not acted on: escape and control sequences this emulation does
    // not know (modes, queries, window operations), and characters that went on at the
    // next row because the last column had been written (the pending wrap).
    int ignoredSequences() const { return ignoredSequences_; }
    int wrappedCharacters() const { return wrappedCharacters_; }

private:
    void control(char c);
    void escape(std::string_view sequence);
    void csi(std::string_view parameters, char final);
    void print(std::string_view character);
    void erase(int fromRow, int fromColumn, int toRow, int toColumn);
    void lineFeed();
    void scrollUp(int count);
    void scrollDown(int count);

    VtScreen screen_;
    VtScreen saved_{};   // the cursor, look and character sets saved by ESC 7
    char last_[4] = {};  // the last character printed, for a repeat
    std::size_t lastLength_ = 0;
    std::string pending_;
    bool lineFeedAddsReturn_ = false;
    int ignoredSequences_ = 0;
    int wrappedCharacters_ = 0;
};

// The screens written to a file and read back, for the reference painter.
bool writeVtScreens(const std::string& path, const std::vector<VtScreen>& screens);
bool readVtScreens(const std::string& path, std::vector<VtScreen>& screens);
