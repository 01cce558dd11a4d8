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

// The two forms of the lower panel.
enum EditorPage : uint8_t {
    PAGE_KEYS = 0,
    PAGE_TOUCHPAD = 1,
};

// Focus numbers name a profile's fields: 0 to 2 the upper fields on either page; from 3
// on the page's own fields: the twelve key bindings (binding b is focus b + 3) or the
// touch-pad options tap, scroll, left click, right click (3 to 6).
inline constexpr int16_t FOCUS_NONE = -1;
inline constexpr int16_t FOCUS_NAME = 0;
inline constexpr int16_t FOCUS_SCALE_MODE = 1;
inline constexpr int16_t FOCUS_UPDATE_MODE = 2;
inline constexpr int16_t FOCUS_FIRST_PAGE_FIELD = SCREEN_FIRST_PANEL_FIELD;
inline constexpr int16_t TOUCHPAD_FIELD_COUNT = panelFieldCount(PANEL_TOUCHPAD) - FOCUS_FIRST_PAGE_FIELD;
static_assert(FOCUS_SCALE_MODE == SCREEN_SCALE_MODE && FOCUS_UPDATE_MODE == SCREEN_UPDATE_MODE);
static_assert(panelFieldCount(PANEL_KEYS) == FOCUS_FIRST_PAGE_FIELD + BINDING_COUNT);

// The screen texts, code page 437, one entry a screen line. The frame fills rows 2 to
// 24 from column 1; a panel fills rows 14 to 20 in place of those rows of the frame.
inline constexpr int MAIN_FRAME_LINES = 23;
inline constexpr int OPTION_PANEL_LINES = 7;
inline constexpr int16_t OPTION_PANEL_ROW = 14;
extern const std::string_view mainFrameText[MAIN_FRAME_LINES];
extern const std::string_view keyBindingsPanelText[OPTION_PANEL_LINES];
extern const std::string_view touchPadPanelText[OPTION_PANEL_LINES];

// Where binding b's field stands: three columns of four inside the key-bindings panel.
inline constexpr int16_t keyFieldColumns[BINDING_COUNT] = {12, 12, 12, 12, 21, 21, 21, 21, 35, 35, 35, 35};
inline constexpr int16_t keyFieldRows[BINDING_COUNT] = {16, 17, 18, 19, 16, 17, 18, 19, 16, 17, 18, 19};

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
