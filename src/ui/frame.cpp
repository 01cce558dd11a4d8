#include "ui/frame.h"

#include <cstdio>

#include "platform/screen.h"
#include "ui/field.h"

// The texts are code page 437: 0xDA 0xBF 0xC0 0xD9 are the corners, 0xC4 the horizontal
// and 0xB3 the vertical single line. Drawn, the frame looks like this (rows 2 to 24):
//
//  ┌───────────────────────────────────────┐
//  │                                       │
//  │  Profiles:      Configuration:        │
//  │ ┌───────────┐  ┌────────────────────┐ │
//  │ │           │  │Name:               │ │
//  │ │           │  │                    │ │
//  │ │           │  │                    │ │
//  │ │           │  │                    │ │
//  │ │           │  │Scale  Mode:        │ │
//  │ │           │  │Update Mode:        │ │
//  │ └───────────┘  └────────────────────┘ │
//  │                                       │   (eleven empty rows, 13 to 23)
//  └───────────────────────────────────────┘
//
// and the two panels for rows 14 to 20:
//
//  │  Key Bindings:                        │     │  Touch Pad Mouse Options:             │
//  │ ┌───────────────────────────────────┐ │     │ ┌───────────────────────────────────┐ │
//  │ │Up   :       A:       L     :      │ │     │ │Enable Stylus Tap   :              │ │
//  │ │Down :       B:       R     :      │ │     │ │Enable Stylus Scroll:              │ │
//  │ │Left :       X:       Start :      │ │     │ │Left  Click         :              │ │
//  │ │Right:       Y:       Select:      │ │     │ │Right Click         :              │ │
//  │ └───────────────────────────────────┘ │     │ └───────────────────────────────────┘ │
//
// Every line is 43 characters (a blank on each side of the border) except the frame's
// last, which ends at the corner.

namespace {

constexpr int16_t TITLE_COLUMN = 6;

constexpr std::string_view FRAME_EMPTY_LINE = " \xB3                                       \xB3 ";

}  // namespace

// A line is split into two literals where it is long, or where a hex escape must end
// before a letter that is a hex digit.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
// clang-format off
constexpr std::string_view mainFrameText[MAIN_FRAME_LINES] = {
    " \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF ",
    FRAME_EMPTY_LINE,
    " \xB3  Profiles:      Configuration:        \xB3 ",
    " \xB3 \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF  "
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xB3 ",
    " \xB3 \xB3           \xB3  \xB3Name:               \xB3 \xB3 ",
    " \xB3 \xB3           \xB3  \xB3                    \xB3 \xB3 ",
    " \xB3 \xB3           \xB3  \xB3                    \xB3 \xB3 ",
    " \xB3 \xB3           \xB3  \xB3                    \xB3 \xB3 ",
    " \xB3 \xB3           \xB3  \xB3Scale  Mode:        \xB3 \xB3 ",
    " \xB3 \xB3           \xB3  \xB3Update Mode:        \xB3 \xB3 ",
    " \xB3 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9  "
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xB3 ",
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    FRAME_EMPTY_LINE,
    " \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

constexpr std::string_view keyBindingsPanelText[OPTION_PANEL_LINES] = {
    " \xB3  Key Bindings:                        \xB3 ",
    " \xB3 \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xB3 ",
    " \xB3 \xB3Up   :       A:       L     :      \xB3 \xB3 ",
    " \xB3 \xB3" "Down :       B:       R     :      \xB3 \xB3 ",
    " \xB3 \xB3Left :       X:       Start :      \xB3 \xB3 ",
    " \xB3 \xB3Right:       Y:       Select:      \xB3 \xB3 ",
    " \xB3 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xB3 ",
};

constexpr std::string_view touchPadPanelText[OPTION_PANEL_LINES] = {
    " \xB3  Touch Pad Mouse Options:             \xB3 ",
    " \xB3 \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xB3 ",
    " \xB3 \xB3" "Enable Stylus Tap   :              \xB3 \xB3 ",
    " \xB3 \xB3" "Enable Stylus Scroll:              \xB3 \xB3 ",
    " \xB3 \xB3Left  Click         :              \xB3 \xB3 ",
    " \xB3 \xB3Right Click         :              \xB3 \xB3 ",
    " \xB3 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xB3 ",
};
// clang-format on
// NOLINTEND(bugprone-suspicious-missing-comma)

namespace {

constexpr std::size_t SCREEN_LINE_LENGTH = 43;

constexpr bool linesHaveLength(const std::string_view* lines, int count, std::size_t length) {
    for (int i = 0; i < count; ++i) {
        if (lines[i].size() != length) {
            return false;
        }
    }
    return true;
}

static_assert(linesHaveLength(mainFrameText, MAIN_FRAME_LINES - 1, SCREEN_LINE_LENGTH));
static_assert(mainFrameText[MAIN_FRAME_LINES - 1].size() == SCREEN_LINE_LENGTH - 1);
static_assert(linesHaveLength(keyBindingsPanelText, OPTION_PANEL_LINES, SCREEN_LINE_LENGTH));
static_assert(linesHaveLength(touchPadPanelText, OPTION_PANEL_LINES, SCREEN_LINE_LENGTH));

struct FieldPlace {
    int16_t column;
    int16_t row;
    uint16_t width;
};

// The upper fields, by focus number: name, scale mode, update mode.
constexpr FieldPlace upperFieldPlaces[FOCUS_FIRST_PAGE_FIELD] = {{32, 6, 8}, {34, 10, 6}, {34, 11, 6}};
constexpr uint16_t KEY_FIELD_WIDTH = 4;

// The touch-pad options, in focus order from FOCUS_FIRST_PAGE_FIELD. An option shows its
// value only when its presence bit is set.
struct TouchPadField {
    FieldPlace place;
    uint16_t presenceBit;
    uint8_t Profile::*value;
    bool yesNo;  // an on/off option; otherwise a click, shown by its binding's label
};

constexpr TouchPadField touchPadFields[TOUCHPAD_FIELD_COUNT] = {
    {{27, 16, 3}, TPM_TAP, &Profile::tpmTap, true},
    {{27, 17, 3}, TPM_SCROLL, &Profile::tpmScroll, true},
    {{27, 18, 12}, TPM_LEFT, &Profile::tpmLeft, false},
    {{27, 19, 12}, TPM_RIGHT, &Profile::tpmRight, false},
};

constexpr const char* UNSET_OPTION_TEXT = "---";
constexpr const char* UNBOUND_KEY_TEXT = "----";

// Big enough for a key binding's four characters and the terminator.
struct FieldText {
    char text[8];
};

int16_t pageFieldCount(EditorPage page) {
    return static_cast<int16_t>(FOCUS_FIRST_PAGE_FIELD +
                                (page == PAGE_TOUCHPAD ? TOUCHPAD_FIELD_COUNT : BINDING_COUNT));
}

FieldPlace fieldPlace(int16_t focus, EditorPage page) {
    if (focus < FOCUS_FIRST_PAGE_FIELD) {
        return upperFieldPlaces[focus];
    }
    const int index = focus - FOCUS_FIRST_PAGE_FIELD;
    if (page == PAGE_TOUCHPAD) {
        return touchPadFields[index].place;
    }
    return FieldPlace{keyFieldColumns[index], keyFieldRows[index], KEY_FIELD_WIDTH};
}

// A table entry, or the table's first ("not set") entry for a value out of its range.
const char* nameOrUnset(const char* const* names, int count, int index) {
    return index < count ? names[index] : names[0];
}

const char* keyBindingText(const Profile& profile, int binding, FieldText& scratch) {
    if ((profile.keyMask & (1u << binding)) == 0) {
        return UNBOUND_KEY_TEXT;
    }
    // Extended keys show all four hex digits (E048); plain ones two, right-aligned.
    if (profile.scanHigh[binding] != 0) {
        std::snprintf(scratch.text, sizeof scratch.text, "%.2X%.2X", static_cast<unsigned>(profile.scanHigh[binding]),
                      static_cast<unsigned>(profile.scanLow[binding]));
    } else {
        std::snprintf(scratch.text, sizeof scratch.text, "  %.2X", static_cast<unsigned>(profile.scanLow[binding]));
    }
    return scratch.text;
}

const char* touchPadText(const Profile& profile, const TouchPadField& field) {
    if ((profile.tpmMask & field.presenceBit) == 0) {
        return UNSET_OPTION_TEXT;
    }
    const uint8_t value = profile.*field.value;
    if (field.yesNo) {
        return value != 0 ? "Yes" : "No";
    }
    return value < BINDING_COUNT ? bindingLabels[value] : UNSET_OPTION_TEXT;
}

const char* fieldText(const Profile& profile, int16_t focus, EditorPage page, FieldText& scratch) {
    switch (focus) {
        case FOCUS_NAME:
            return profile.name;
        case FOCUS_SCALE_MODE:
            return nameOrUnset(scaleModeNames, SCALE_MODE_COUNT, profile.scaleMode);
        case FOCUS_UPDATE_MODE:
            return nameOrUnset(updateModeNames, UPDATE_MODE_COUNT, profile.updateMode);
        default:
            break;
    }
    const int index = focus - FOCUS_FIRST_PAGE_FIELD;
    if (page == PAGE_TOUCHPAD) {
        return touchPadText(profile, touchPadFields[index]);
    }
    return keyBindingText(profile, index, scratch);
}

void writeLines(const std::string_view* lines, int count, bool endEveryLine) {
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !endEveryLine) {
            consoleWrite("\r\n");
        }
        consoleWrite(lines[i]);
        if (endEveryLine) {
            consoleWrite("\r\n");
        }
    }
}

void setFrameColours() {
    setTextColor(FIELD_TEXT_COLOUR);
    setTextBackground(FIELD_NORMAL_BACKGROUND);
}

}  // namespace

void drawMainFrame(EditorPage page) {
    setFrameColours();
    moveCursor(TITLE_COLUMN, 1);
    consoleWrite(PROGRAM_TITLE);
    consoleWrite("\r\n");
    // No line end after the last line: the frame's foot is on row 24 and must not scroll.
    writeLines(mainFrameText, MAIN_FRAME_LINES, false);
    drawOptionPanel(page);
}

void drawOptionPanel(EditorPage page) {
    setFrameColours();
    moveCursor(1, OPTION_PANEL_ROW);
    writeLines(page == PAGE_TOUCHPAD ? touchPadPanelText : keyBindingsPanelText, OPTION_PANEL_LINES, true);
}

void drawProfileFields(const Profile* profile, int16_t focus, EditorPage page) {
    FieldText scratch{};
    const int16_t count = pageFieldCount(page);
    for (int16_t field = 0; field < count; ++field) {
        const FieldPlace place = fieldPlace(field, page);
        const char* text = profile != nullptr ? fieldText(*profile, field, page, scratch) : "";
        drawField(place.column, place.row, text, place.width, profile != nullptr && field == focus);
    }
}
