// The editor screen: the title, the main frame with the profile list box and the
// configuration box, the lower panel in its two forms (key bindings, touch-pad mouse
// options) and the fields that show a profile's values.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/configuration.h"
#include "config/options.h"

// The program's name and version: the editor's title, and the banner's first line.
inline constexpr char PROGRAM_TITLE[] = "Pelno Configuration Utility 1.05";

// Focus numbers name a profile's fields: 0 to 2 the upper fields on either page; from 3
// on the page's own fields, in the order of their screenOrder in the option table: the
// twelve key bindings (binding b is focus b + 3) or the touch-pad options tap, scroll,
// left click, right click (3 to 6).
inline constexpr int16_t FOCUS_NONE = -1;
inline constexpr int16_t FOCUS_NAME = 0;
inline constexpr int16_t FOCUS_SCALE_MODE = 1;
inline constexpr int16_t FOCUS_UPDATE_MODE = 2;
inline constexpr int16_t FOCUS_FIRST_PAGE_FIELD = SCREEN_FIRST_PANEL_FIELD;
static_assert(FOCUS_SCALE_MODE == SCREEN_SCALE_MODE && FOCUS_UPDATE_MODE == SCREEN_UPDATE_MODE);

// The screen texts, code page 437, one entry a screen line. The frame fills rows 2 to
// 24 from column 1.
inline constexpr int MAIN_FRAME_LINES = 23;
extern const std::string_view mainFrameText[MAIN_FRAME_LINES];

// A page's panel is drawn in place of the frame's rows from OPTION_PANEL_ROW on: its
// heading, the top of its box, one line for each row from PANEL_FIRST_FIELD_ROW to its
// fields' last, and the box's foot. Every page's panel is drawn in OPTION_PANEL_LINES
// lines, the frame's empty lines below a shorter one, so that a page drawn over another
// leaves nothing of it.
inline constexpr int16_t OPTION_PANEL_ROW = 14;
inline constexpr int16_t PANEL_FIRST_FIELD_ROW = OPTION_PANEL_ROW + 2;

constexpr int optionPanelLines(EditorPage page) {
    int lastRow = PANEL_FIRST_FIELD_ROW;
    for (const ProfileOption& option : profileOptions) {
        if (option.page == page && option.place.row > lastRow) {
            lastRow = option.place.row;
        }
    }
    return lastRow - OPTION_PANEL_ROW + 2;
}

inline constexpr int OPTION_PANEL_LINES = [] {
    int most = 0;
    for (int page = 0; page < PAGE_COUNT; ++page) {
        const int lines = optionPanelLines(static_cast<EditorPage>(page));
        most = lines > most ? lines : most;
    }
    return most;
}();

// The key-names panel beside the frame, columns 44 to 80 of rows 2 to 24: a box with a
// heading and one row for each key binding, in binding order (the key-bindings panel's
// columns from top to bottom, left to right), each with the binding's label as that
// panel shows it, its code as its field shows it, the name of the key on a US keyboard
// and "= " and the label of the first other binding that holds the same code.
inline constexpr int16_t KEY_NAMES_COLUMN = 44;
inline constexpr int16_t KEY_NAMES_ROW_COLUMN = 46;
inline constexpr uint16_t KEY_NAMES_ROW_WIDTH = 33;
// Binding b's row: the three groups of four on rows 6 to 9, 11 to 14 and 16 to 19.
constexpr int16_t keyNameRow(int binding) { return static_cast<int16_t>(6 + binding + binding / 4); }
// A binding's label as the key-bindings panel shows it: "Up" for "Pad Up", "A" for
// "Button A", "Start" for "Btn. Start".
const char* keyPanelLabel(int binding);

// The option whose field has the focus number on the page; nullptr for the name and for
// a number past the page's fields.
const ProfileOption* optionAtFocus(int16_t focus, EditorPage page);

// Draws the title, the frame, the lower panel for page and the key-names panel's box,
// white on black.
void drawMainFrame(EditorPage page);

// Draws the touch-pad panel for PAGE_TOUCHPAD and the key-bindings panel for any other
// page, wiping the other page's fields with it.
void drawOptionPanel(EditorPage page);

// Draws the name, the two screen modes and the page's fields of profile, the field whose
// focus number equals focus highlighted; a key binding whose code another binding holds
// too is drawn in the duplicate looks. With no profile those fields are blanked in the
// normal look. Nothing else is drawn.
void drawProfileFields(const Profile* profile, int16_t focus, EditorPage page);

// Draws the rows of the key-names panel for profile, or blank rows for none.
void drawKeyNames(const Profile* profile);
