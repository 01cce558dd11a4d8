#include "ui/frame.h"

#include <cstdio>

#include "config/keynames.h"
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
//
// Beside it, in columns 44 to 80, the key-names panel, its rows in three groups of four
// like the key-bindings panel's columns (the sample file's default profile shown):
//
//  ┌───────────────────────────────────┐
//  │                                   │
//  │  Key Names (US Layout):           │
//  │                                   │
//  │ Up      E048  Up                  │
//  │ ...                               │
//  │ A         1E  A                   │
//  │ ...                               │
//  │ Select    39  Space               │
//  │                                   │   (rows 20 to 23 empty)
//  └───────────────────────────────────┘

namespace {

constexpr int16_t TITLE_COLUMN = 6;

constexpr std::string_view FRAME_EMPTY_LINE = " \xB3                                       \xB3 ";

// The key-names panel's box, drawn a glyph at a time: the DOS program's constants share
// its 64 KB with the heap, its code does not.
constexpr int KEY_NAMES_INSIDE = 35;
constexpr const char* KEY_NAMES_HEADING = "Key Names (US Layout):";
constexpr int16_t KEY_NAMES_HEADING_COLUMN = KEY_NAMES_COLUMN + 3;
constexpr int16_t KEY_NAMES_TOP_ROW = 2;
constexpr int16_t KEY_NAMES_HEADING_ROW = 4;
constexpr int16_t KEY_NAMES_FOOT_ROW = 24;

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
// The touch-pad options, in focus order from FOCUS_FIRST_PAGE_FIELD: tap, scroll, left
// click, right click.
constexpr FieldPlace touchPadFieldPlaces[TOUCHPAD_FIELD_COUNT] = {{27, 16, 3}, {27, 17, 3}, {27, 18, 12}, {27, 19, 12}};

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
        return touchPadFieldPlaces[index];
    }
    return FieldPlace{keyFieldColumns[index], keyFieldRows[index], KEY_FIELD_WIDTH};
}

const char* keyBindingText(const Profile& profile, int binding, FieldText& scratch) {
    if ((profile.keyMask & (1U << binding)) == 0) {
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

// The option's label, or its "not set" text while its presence bit is clear or for a
// value out of its range.
const char* wordText(const Profile& profile, const ProfileOption& option) {
    if (option.presenceMask != nullptr && (profile.*option.presenceMask & option.presenceBit) == 0) {
        return option.unsetText;
    }
    const uint8_t value = profile.*option.value;
    return value <= option.highestValue ? option.labels[value] : option.unsetText;
}

const char* fieldText(const Profile& profile, int16_t focus, EditorPage page, FieldText& scratch) {
    const ProfileOption* option = optionAtFocus(focus, page);
    if (option == nullptr) {
        return profile.name;
    }
    return option->kind == OPTION_SCAN_CODE ? keyBindingText(profile, option->binding, scratch)
                                            : wordText(profile, *option);
}

// The option of each field, by page and focus number.
struct ScreenOptions {
    uint8_t option[2][FOCUS_FIRST_PAGE_FIELD + BINDING_COUNT];
};

constexpr ScreenOptions makeScreenOptions() {
    ScreenOptions screen{};
    for (int focus = 0; focus < FOCUS_FIRST_PAGE_FIELD + BINDING_COUNT; ++focus) {
        screen.option[PAGE_KEYS][focus] = optionOnScreen(PANEL_KEYS, focus);
        screen.option[PAGE_TOUCHPAD][focus] = optionOnScreen(PANEL_TOUCHPAD, focus);
    }
    return screen;
}

constexpr ScreenOptions screenOptions = makeScreenOptions();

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

const ProfileOption* optionAtFocus(int16_t focus, EditorPage page) {
    if (focus < 0 || focus >= pageFieldCount(page)) {
        return nullptr;
    }
    const uint8_t index = screenOptions.option[page == PAGE_TOUCHPAD ? PAGE_TOUCHPAD : PAGE_KEYS][focus];
    return index != NO_OPTION ? &profileOptions[index] : nullptr;
}

void drawMainFrame(EditorPage page) {
    setFrameColours();
    moveCursor(TITLE_COLUMN, 1);
    consoleWrite(PROGRAM_TITLE);
    consoleWrite("\r\n");
    // No line end after the last line: the frame's foot is on row 24 and must not scroll.
    writeLines(mainFrameText, MAIN_FRAME_LINES, false);
    for (int16_t row = KEY_NAMES_TOP_ROW; row <= KEY_NAMES_FOOT_ROW; ++row) {
        // Corners on the top and the foot, vertical lines between them.
        char left = '\xB3';
        char fill = ' ';
        char right = '\xB3';
        if (row == KEY_NAMES_TOP_ROW || row == KEY_NAMES_FOOT_ROW) {
            left = row == KEY_NAMES_TOP_ROW ? '\xDA' : '\xC0';
            fill = '\xC4';
            right = row == KEY_NAMES_TOP_ROW ? '\xBF' : '\xD9';
        }
        moveCursor(KEY_NAMES_COLUMN, row);
        consoleWrite(std::string_view(&left, 1));
        for (int i = 0; i < KEY_NAMES_INSIDE; ++i) {
            consoleWrite(std::string_view(&fill, 1));
        }
        consoleWrite(std::string_view(&right, 1));
    }
    moveCursor(KEY_NAMES_HEADING_COLUMN, KEY_NAMES_HEADING_ROW);
    consoleWrite(KEY_NAMES_HEADING);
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
        const bool highlighted = profile != nullptr && field == focus;
        const ProfileOption* option = optionAtFocus(field, page);
        const bool duplicate = profile != nullptr && option != nullptr && option->kind == OPTION_SCAN_CODE &&
                               bindingWithSameCode(*profile, option->binding) >= 0;
        FieldLook look = highlighted ? LOOK_HIGHLIGHTED : LOOK_NORMAL;
        if (duplicate) {
            look = highlighted ? LOOK_DUPLICATE_HIGHLIGHTED : LOOK_DUPLICATE;
        }
        drawFieldInLook(place.column, place.row, text, place.width, look);
    }
}

const char* keyPanelLabel(int binding) {
    const char* label = bindingLabels[binding];
    for (const char* p = label; *p != '\0'; ++p) {
        if (*p == ' ') {
            label = p + 1;
        }
    }
    return label;
}

void drawKeyNames(const Profile* profile) {
    // Label, code, name and the mark fill the row's 33 columns: 6, 2, 4, 2, 10, 1, 2, 6.
    char row[KEY_NAMES_ROW_WIDTH + 8];
    for (int binding = 0; binding < BINDING_COUNT; ++binding) {
        row[0] = '\0';
        if (profile != nullptr) {
            FieldText code{};
            const char* name = nullptr;
            if ((profile->keyMask & (1U << binding)) != 0) {
                name =
                    scanCodeName(static_cast<uint16_t>((profile->scanHigh[binding] << 8) | profile->scanLow[binding]));
            }
            const int other = bindingWithSameCode(*profile, binding);
            std::snprintf(row, sizeof row, "%-6s  %4s  %-10s %s%s", keyPanelLabel(binding),
                          keyBindingText(*profile, binding, code), name != nullptr ? name : "", other >= 0 ? "= " : "",
                          other >= 0 ? keyPanelLabel(other) : "");
        }
        drawField(KEY_NAMES_ROW_COLUMN, keyNameRow(binding), row, KEY_NAMES_ROW_WIDTH, false);
    }
}
