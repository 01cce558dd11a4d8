#include "ui/frame.h"

#include <cstdio>

#include "config/keynames.h"
#include "platform/screen.h"
#include "ui/dialogs.h"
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
// and the two panels for rows 14 to 20, as the option table's rows place their fields
// and labels (a page whose fields take more rows has a taller panel):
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

// The boxes of the key-names panel and of the lower panel, 35 columns inside, drawn a
// glyph at a time: the DOS program's constants share its 64 KB with the heap, its code
// does not.
constexpr int BOX_INSIDE = 35;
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
    " \xB3 \xB3           \xB3  \xB3                    \xB3 \xB3 ",  // the upper options' labels
    " \xB3 \xB3           \xB3  \xB3                    \xB3 \xB3 ",  // are drawn from their rows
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

// The name's field; the option table places the others.
constexpr ScreenPlace NAME_PLACE = {32, 6, 8};

// The panels' headings, by page, from column 5 of OPTION_PANEL_ROW, and their boxes'
// left sides, at column 4 (the right ones at column 40).
constexpr const char* const pageHeadings[PAGE_COUNT] = {"Key Bindings:", "Touch Pad Mouse Options:"};
constexpr int16_t PANEL_HEADING_COLUMN = 5;
constexpr int16_t PANEL_BOX_COLUMN = 4;
static_assert(PANEL_BOX_COLUMN + BOX_INSIDE + 1 == 40);

// The lines of each page's panel.
struct PanelLines {
    int16_t lines[PAGE_COUNT];
};

constexpr PanelLines panelLines = [] {
    PanelLines all{};
    for (int page = 0; page < PAGE_COUNT; ++page) {
        all.lines[page] = static_cast<int16_t>(optionPanelLines(static_cast<EditorPage>(page)));
    }
    return all;
}();

// Where fields and their labels may stand: inside the configuration box below the
// name's row, or inside the panel's box, whose foot stays above the prompt lines.
struct Box {
    int firstColumn;
    int lastColumn;
    int firstRow;
    int lastRow;
};
constexpr Box UPPER_BOX = {20, 39, 7, 11};
constexpr Box PANEL_BOX = {PANEL_BOX_COLUMN + 1, PANEL_BOX_COLUMN + BOX_INSIDE, PANEL_FIRST_FIELD_ROW,
                           PROMPT_UPPER_ROW - 2};

constexpr const Box& boxOf(const ProfileOption& option) { return option.page == EVERY_PAGE ? UPPER_BOX : PANEL_BOX; }

constexpr bool within(const Box& box, int row, int column, int width) {
    return width > 0 && row >= box.firstRow && row <= box.lastRow && column >= box.firstColumn &&
           column + width - 1 <= box.lastColumn;
}

constexpr bool overlap(int column, int width, int otherColumn, int otherWidth) {
    return column < otherColumn + otherWidth && otherColumn < column + width;
}

constexpr int labelWidth(const ProfileOption& option) {
    return option.label.text != nullptr ? textLength(option.label.text) : 0;
}

constexpr bool fieldsInsideTheirBoxes() {
    for (const ProfileOption& option : profileOptions) {
        if (!within(boxOf(option), option.place.row, option.place.column, option.place.width)) {
            return false;
        }
    }
    return true;
}

// A label stands in its field's box on its row, and no label or field of a page covers
// another of the same page.
constexpr bool labelsInPlace() {
    for (const ProfileOption& option : profileOptions) {
        const int width = labelWidth(option);
        if (width > 0 && (!within(boxOf(option), option.place.row, option.label.column, width) ||
                          overlap(option.label.column, width, option.place.column, option.place.width))) {
            return false;
        }
        for (const ProfileOption& other : profileOptions) {
            if (&other == &option || other.page != option.page || other.place.row != option.place.row) {
                continue;
            }
            const int otherWidth = labelWidth(other);
            if (overlap(option.place.column, option.place.width, other.place.column, other.place.width) ||
                (width > 0 && overlap(option.label.column, width, other.place.column, other.place.width)) ||
                (width > 0 && otherWidth > 0 && overlap(option.label.column, width, other.label.column, otherWidth))) {
                return false;
            }
        }
    }
    return true;
}

// Every text a field shows fits its width: the labels of its values, its "not set"
// text, a key's four digits.
constexpr bool textsFitTheirFields() {
    for (const ProfileOption& option : profileOptions) {
        int widest = textLength(option.unsetText);
        for (int value = 0; option.kind == OPTION_WORD && value <= option.highestValue; ++value) {
            const int width = textLength(option.labels[value]);
            widest = width > widest ? width : widest;
        }
        if (option.kind == OPTION_SCAN_CODE && KEY_FIELD_WIDTH > widest) {
            widest = KEY_FIELD_WIDTH;
        }
        if (option.unsetText == nullptr || widest > option.place.width) {
            return false;
        }
    }
    return true;
}

static_assert(fieldsInsideTheirBoxes(),
              "a field's .place lies outside its box (a row without .place has column 0): an EVERY_PAGE field goes in "
              "columns 20 to 39 of rows 7 to 11, a page's field in columns 5 to 39 from row 16 to row 20, where the "
              "panel's foot meets the prompt lines; a page whose rows are full takes a field in another column");
static_assert(labelsInPlace(),
              "a .label must stand in its field's box on the field's row, clear of its field and of "
              "the other fields and labels of its page: move it, or move the field");
static_assert(textsFitTheirFields(),
              "every row needs an .unsetText, and no text its field shows (its .labels, its "
              ".unsetText, a key's four digits) may be wider than its .place: widen the place");

struct FieldCounts {
    int16_t count[PAGE_COUNT];
};

constexpr FieldCounts fieldCounts = [] {
    FieldCounts counts{};
    for (int page = 0; page < PAGE_COUNT; ++page) {
        counts.count[page] = static_cast<int16_t>(pageFieldCount(static_cast<EditorPage>(page)));
    }
    return counts;
}();

// Any page but the touch-pad one is the keys page.
EditorPage shownPage(EditorPage page) { return page == PAGE_TOUCHPAD ? PAGE_TOUCHPAD : PAGE_KEYS; }

// Big enough for a key binding's four characters and the terminator.
struct FieldText {
    char text[8];
};

ScreenPlace fieldPlace(int16_t focus, EditorPage page) {
    const ProfileOption* option = optionAtFocus(focus, page);
    return option != nullptr ? option->place : NAME_PLACE;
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
    uint8_t option[PAGE_COUNT][MOST_PAGE_FIELDS];
};

constexpr ScreenOptions makeScreenOptions() {
    ScreenOptions screen{};
    for (int page = 0; page < PAGE_COUNT; ++page) {
        for (int focus = 0; focus < MOST_PAGE_FIELDS; ++focus) {
            screen.option[page][focus] = optionOnScreen(static_cast<EditorPage>(page), focus);
        }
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

// A box of BOX_INSIDE columns inside its sides, with its left side at column and
// its top and foot on the rows given; blank inside.
void drawBox(int16_t column, int16_t topRow, int16_t footRow) {
    for (int16_t row = topRow; row <= footRow; ++row) {
        // Corners on the top and the foot, vertical lines between them.
        char left = '\xB3';
        char fill = ' ';
        char right = '\xB3';
        if (row == topRow || row == footRow) {
            left = row == topRow ? '\xDA' : '\xC0';
            fill = '\xC4';
            right = row == topRow ? '\xBF' : '\xD9';
        }
        moveCursor(column, row);
        consoleWrite(std::string_view(&left, 1));
        for (int i = 0; i < BOX_INSIDE; ++i) {
            consoleWrite(std::string_view(&fill, 1));
        }
        consoleWrite(std::string_view(&right, 1));
    }
}

// The labels of the fields on the page, or with EVERY_PAGE of those above the panel.
void drawLabels(EditorPage page) {
    for (const ProfileOption& option : profileOptions) {
        if (option.page == page && option.label.text != nullptr) {
            moveCursor(option.label.column, option.place.row);
            consoleWrite(option.label.text);
        }
    }
}

void setFrameColours() {
    setTextColor(FIELD_TEXT_COLOUR);
    setTextBackground(FIELD_NORMAL_BACKGROUND);
}

}  // namespace

const ProfileOption* optionAtFocus(int16_t focus, EditorPage page) {
    const EditorPage shown = shownPage(page);
    if (focus < 0 || focus >= fieldCounts.count[shown]) {
        return nullptr;
    }
    const uint8_t index = screenOptions.option[shown][focus];
    return index != NO_OPTION ? &profileOptions[index] : nullptr;
}

void drawMainFrame(EditorPage page) {
    setFrameColours();
    moveCursor(TITLE_COLUMN, 1);
    consoleWrite(PROGRAM_TITLE);
    consoleWrite("\r\n");
    // No line end after the last line: the frame's foot is on row 24 and must not scroll.
    writeLines(mainFrameText, MAIN_FRAME_LINES, false);
    drawLabels(EVERY_PAGE);
    drawBox(KEY_NAMES_COLUMN, KEY_NAMES_TOP_ROW, KEY_NAMES_FOOT_ROW);
    moveCursor(KEY_NAMES_HEADING_COLUMN, KEY_NAMES_HEADING_ROW);
    consoleWrite(KEY_NAMES_HEADING);
    drawOptionPanel(page);
}

void drawOptionPanel(EditorPage page) {
    const EditorPage shown = shownPage(page);
    setFrameColours();
    // The frame's empty rows first, which wipe the other page, then the page's panel.
    moveCursor(1, OPTION_PANEL_ROW);
    for (int i = 0; i < OPTION_PANEL_LINES; ++i) {
        consoleWrite(FRAME_EMPTY_LINE);
        consoleWrite("\r\n");
    }
    moveCursor(PANEL_HEADING_COLUMN, OPTION_PANEL_ROW);
    consoleWrite(pageHeadings[shown]);
    drawBox(PANEL_BOX_COLUMN, OPTION_PANEL_ROW + 1,
            static_cast<int16_t>(OPTION_PANEL_ROW + panelLines.lines[shown] - 1));
    drawLabels(shown);
    moveCursor(1, OPTION_PANEL_ROW + OPTION_PANEL_LINES);
}

void drawProfileFields(const Profile* profile, int16_t focus, EditorPage page) {
    FieldText scratch{};
    const int16_t count = fieldCounts.count[shownPage(page)];
    for (int16_t field = 0; field < count; ++field) {
        const ScreenPlace place = fieldPlace(field, page);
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
