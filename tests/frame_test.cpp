#include "ui/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "support/expected.h"
#include "support/screen_probe.h"

namespace {

// The expected screen rows, drawn as they look; the box-drawing characters are
// translated into the code page 437 bytes the screen holds.
std::string cp437(const std::string& drawn) {
    // One box-drawing character takes three bytes in UTF-8 but a single byte, and so a single
    // cell, on the screen. Only after the translation does a string's size equal its width in
    // columns.
    struct Glyph {
        const char* utf8;
        char cp437;
    };
    const Glyph glyphs[] = {{"┌", '\xDA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┘", '\xD9'}, {"─", '\xC4'}, {"│", '\xB3'}};
    std::string out;
    // The loop head has no step, because the body moves on by a whole glyph after a match and by
    // one byte otherwise.
    for (std::size_t i = 0; i < drawn.size();) {
        bool translated = false;
        for (const Glyph& glyph : glyphs) {
            const std::size_t length = std::strlen(glyph.utf8);
            if (drawn.compare(i, length, glyph.utf8) == 0) {
                out += glyph.cp437;
                i += length;
                translated = true;
                break;
            }
        }
        if (!translated) {
            out += drawn[i++];
        }
    }
    return out;
}

// clang-format off
const char* const expectedFrame[] = {
    " ┌───────────────────────────────────────┐ ",  // row 2
    " │                                       │ ",
    " │  Profiles:      Configuration:        │ ",
    " │ ┌───────────┐  ┌────────────────────┐ │ ",
    " │ │           │  │Name:               │ │ ",
    " │ │           │  │                    │ │ ",
    " │ │           │  │                    │ │ ",
    " │ │           │  │                    │ │ ",
    " │ │           │  │Scale  Mode:        │ │ ",
    " │ │           │  │Update Mode:        │ │ ",
    " │ └───────────┘  └────────────────────┘ │ ",
    " │                                       │ ",  // row 13
    " │                                       │ ",  // rows 14 to 20 and more: the page's panel
    " │                                       │ ",
    " │                                       │ ",
    " │                                       │ ",
    " │                                       │ ",
    " │                                       │ ",
    " │                                       │ ",
    " │                                       │ ",  // row 21
    " │                                       │ ",
    " │                                       │ ",
    " └───────────────────────────────────────┘",  // row 24
};

// Seven rows for screen rows 14 to 20; both panels need exactly this many, since expectPanelRows
// indexes them with row - 14.
const char* const expectedKeyPanel[] = {
    " │  Key Bindings:                        │ ",
    " │ ┌───────────────────────────────────┐ │ ",
    " │ │Up   :       A:       L     :      │ │ ",
    " │ │Down :       B:       R     :      │ │ ",
    " │ │Left :       X:       Start :      │ │ ",
    " │ │Right:       Y:       Select:      │ │ ",
    " │ └───────────────────────────────────┘ │ ",
};

const char* const expectedTouchPadPanel[] = {
    " │  Touch Pad Mouse Options:             │ ",
    " │ ┌───────────────────────────────────┐ │ ",
    " │ │Enable Stylus Tap   :              │ │ ",
    " │ │Enable Stylus Scroll:              │ │ ",
    " │ │Left  Click         :              │ │ ",
    " │ │Right Click         :              │ │ ",
    " │ └───────────────────────────────────┘ │ ",
};

// Columns 44 to 80 of rows 2 to 24: the key-names panel's box.
const char* const expectedKeyNamesBox[] = {
    "┌───────────────────────────────────┐",  // row 2
    "│                                   │",
    "│  Key Names (US Layout):           │",
    "│                                   │",  // rows 5 to 23 alike
    "└───────────────────────────────────┘",  // row 24
};

std::string keyNamesBoxRow(int row) {
    const int line = row <= 4 ? row - 2 : row == 24 ? 4 : 3;
    return cp437(expectedKeyNamesBox[line]);
}
// clang-format on

// The page's panel from row 14 on, in place of the frame's rows.
std::vector<std::string> expectedPanel(EditorPage page) {
    if (page == PAGE_TOUCHPAD) {
        return {std::begin(expectedTouchPadPanel), std::end(expectedTouchPadPanel)};
    }
    return {std::begin(expectedKeyPanel), std::end(expectedKeyPanel)};
}

// The row after the taller panel, where drawing a panel leaves the cursor.
int rowBelowThePanels() {
    return 14 + static_cast<int>(std::max(std::size(expectedKeyPanel), std::size(expectedTouchPadPanel)));
}

// Rows firstRow to 24 of the frame with the page's panel, cell for cell, white on black.
void expectFrameRows(EditorPage page, int firstRow = 2) {
    const std::vector<std::string> panel = expectedPanel(page);
    for (int row = firstRow; row <= 24; ++row) {
        const std::size_t line = static_cast<std::size_t>(row - 14);
        const std::string expected = cp437(row >= 14 && line < panel.size() ? panel[line] : expectedFrame[row - 2]);
        EXPECT_EQ(screenText(1, row, 43), expected + std::string(43 - expected.size(), ' ')) << "row " << row;
        EXPECT_TRUE(spanHasAttribute(1, row, static_cast<int>(expected.size()), NORMAL_LOOK)) << "row " << row;
    }
}

TEST(EditorFrame, DrawsTitleFrameAndThePagesPanelCellForCell) {
    for (EditorPage page : {PAGE_KEYS, PAGE_TOUCHPAD}) {
        SCOPED_TRACE(page == PAGE_KEYS ? "keys page" : "touch-pad page");
        resetScreen();
        drawMainFrame(page);

        EXPECT_EQ(screenRowText(1), std::string(5, ' ') + expectedText("title") + std::string(43, ' '));
        EXPECT_TRUE(spanHasAttribute(6, 1, 32, NORMAL_LOOK));
        EXPECT_TRUE(spanHasAttribute(1, 1, 5, RESET_LOOK));
        expectFrameRows(page);
        // The frame's foot ends at its corner; beside it the key-names panel's box, and
        // the rest of the screen is left alone.
        EXPECT_EQ(cellAt(43, 24).attribute, RESET_LOOK);
        EXPECT_TRUE(spanHasAttribute(44, 1, 37, RESET_LOOK));
        for (int row = 2; row <= 24; ++row) {
            EXPECT_EQ(screenText(44, row, 37), keyNamesBoxRow(row)) << "row " << row;
            EXPECT_TRUE(spanHasAttribute(44, row, 37, NORMAL_LOOK)) << "row " << row;
        }
        EXPECT_EQ(screenRowText(25), std::string(80, ' '));
        EXPECT_TRUE(spanHasAttribute(1, 25, 80, RESET_LOOK));
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), rowBelowThePanels());
    }
}

// A profile in which set and unset values can be told apart: values whose mask bit is clear hold
// leftovers that must not be displayed.
Profile sampleProfile() {
    Profile profile{};
    std::strcpy(profile.name, "game1");
    profile.scaleMode = 1;
    profile.updateMode = 3;
    // Scan-code values by binding; 0 leaves the binding unbound, its bytes stale.
    const uint16_t codes[BINDING_COUNT] = {0xE048, 0x001E, 0,      0x0039, 0xE01D, 0x0001,
                                           0x0010, 0x00FF, 0x0026, 0xE04D, 0,      0x0002};
    // Bit b of keyMask says whether binding b is set. Binding 0 has 0xE048, stored as high 0xE0
    // and low 0x48 and shown as "E048"; binding 1 has 0x001E, whose zero high byte is shown as two
    // blanks, "  1E".
    for (int b = 0; b < BINDING_COUNT; ++b) {
        if (codes[b] != 0) {
            profile.keyMask = static_cast<uint16_t>(profile.keyMask | (1u << b));
            profile.scanHigh[b] = static_cast<uint8_t>(codes[b] >> 8);
            profile.scanLow[b] = static_cast<uint8_t>(codes[b] & 0xFF);
        } else {
            // An unbound key must show "----"; a field drawn from these bytes without a look at
            // the mask would show "E02C".
            profile.scanHigh[b] = 0xE0;
            profile.scanLow[b] = 0x2C;
        }
    }
    profile.tpmMask = TPM_TAP | TPM_SCROLL | TPM_LEFT;
    profile.tpmTap = 1;
    // The bit is set and the value 0, which shows "No"; with the bit clear the field would show
    // "---".
    profile.tpmScroll = 0;
    profile.tpmLeft = 4;
    profile.tpmRight = 11;  // not shown: TPM_RIGHT is clear
    return profile;
}

// One field as it should appear: focus is the number that highlights it, column and row are those
// of its first cell, and both texts are given without the padding up to width.
struct ExpectedField {
    int focus;
    int column;
    int row;
    int width;
    const char* sample;  // the text for sampleProfile()
    const char* zero;    // the text for a profile with every field zero
};

// These three come first on both pages, so focus 0 to 2 mean the same on each.
const ExpectedField upperFields[] = {
    {0, 32, 6, 8, "game1", ""},
    {1, 34, 10, 6, "Zoom", "----"},
    {2, 34, 11, 6, "60FPS", "----"},
};

// Binding b has focus 3 + b and row 16 + b % 4, with a new column after every four. Binding 9 is
// therefore focus 12 in column 35, row 17, and shows the sample's 0xE04D.
const ExpectedField keyFields[] = {
    {3, 12, 16, 4, "E048", "----"},  {4, 12, 17, 4, "  1E", "----"},  {5, 12, 18, 4, "----", "----"},
    {6, 12, 19, 4, "  39", "----"},  {7, 21, 16, 4, "E01D", "----"},  {8, 21, 17, 4, "  01", "----"},
    {9, 21, 18, 4, "  10", "----"},  {10, 21, 19, 4, "  FF", "----"}, {11, 35, 16, 4, "  26", "----"},
    {12, 35, 17, 4, "E04D", "----"}, {13, 35, 18, 4, "----", "----"}, {14, 35, 19, 4, "  02", "----"},
};

// Focus numbers start again at 3 here, so the same number means a different field on each page.
const ExpectedField touchPadFields[] = {
    {3, 27, 16, 3, "Yes", "---"},
    {4, 27, 17, 3, "No", "---"},
    {5, 27, 18, 12, "Button A", "---"},
    {6, 27, 19, 12, "---", "---"},
};

std::vector<ExpectedField> fieldsOf(EditorPage page) {
    std::vector<ExpectedField> fields(std::begin(upperFields), std::end(upperFields));
    if (page == PAGE_TOUCHPAD) {
        fields.insert(fields.end(), std::begin(touchPadFields), std::end(touchPadFields));
    } else {
        fields.insert(fields.end(), std::begin(keyFields), std::end(keyFields));
    }
    return fields;
}

std::string padded(const char* text, int width) {
    std::string s(text);
    // resize fills up with blanks, but it would also cut a text longer than the width, so the
    // tables must keep their texts within it.
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

// The reset screen with the given fields painted in: every other cell must stay as it was.
void expectOnlyFields(const std::vector<ExpectedField>& fields, bool sample, int focus) {
    // The model starts out as resetScreen leaves the real screen; a cell that no field covers must
    // still match it.
    Screen expected{};
    for (auto& row : expected.cells) {
        for (ScreenCell& cell : row) {
            cell = ScreenCell{' ', RESET_LOOK};
        }
    }
    for (const ExpectedField& field : fields) {
        const std::string text = padded(sample ? field.sample : field.zero, field.width);
        const uint8_t look = field.focus == focus ? HIGHLIGHTED_LOOK : NORMAL_LOOK;
        for (int i = 0; i < field.width; ++i) {
            // Cells are indexed from 0 and positions count from 1: the name at column 32, row 6
            // starts in cells[5][31].
            expected.cells[field.row - 1][field.column - 1 + i] =
                ScreenCell{static_cast<uint8_t>(text[static_cast<std::size_t>(i)]), look};
        }
    }
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const ScreenCell& want = expected.cells[row - 1][column - 1];
            const ScreenCell& got = cellAt(column, row);
            if (want.character != got.character || want.attribute != got.attribute) {
                ADD_FAILURE() << "cell at column " << column << ", row " << row << ": '" << got.character
                              << "' attribute " << int{got.attribute} << ", expected '" << want.character
                              << "' attribute " << int{want.attribute};
                // One wrong cell is enough; a shifted field would otherwise report each of its
                // cells.
                return;
            }
        }
    }
}

TEST(ProfileFields, ShowEveryValueAndHighlightExactlyTheFocusedField) {
    const Profile sample = sampleProfile();
    const Profile zero{};
    for (EditorPage page : {PAGE_KEYS, PAGE_TOUCHPAD}) {
        const std::vector<ExpectedField> fields = fieldsOf(page);
        // Focus numbers run from 0 without a gap, so the count is the first number no field has:
        // 15 on the keys page, 7 on the touch-pad page. The loop includes it and expects no
        // highlight.
        const int pastLast = static_cast<int>(fields.size());
        for (bool useSample : {true, false}) {
            for (int focus = FOCUS_NONE; focus <= pastLast; ++focus) {
                SCOPED_TRACE(std::string(page == PAGE_KEYS ? "keys page" : "touch-pad page") +
                             (useSample ? ", sample profile" : ", zero profile") + ", focus " + std::to_string(focus));
                resetScreen();
                drawProfileFields(useSample ? &sample : &zero, static_cast<int16_t>(focus), page);
                expectOnlyFields(fields, useSample, focus);
            }
        }
    }
}

TEST(ProfileFields, NoProfileBlanksTheFieldsAndIgnoresTheFocus) {
    for (EditorPage page : {PAGE_KEYS, PAGE_TOUCHPAD}) {
        SCOPED_TRACE(page == PAGE_KEYS ? "keys page" : "touch-pad page");
        resetScreen();
        // Focus 0 would highlight the name field if there were a profile.
        drawProfileFields(nullptr, 0, page);
        // Every field blank to its width in the normal look, the rest of the screen untouched.
        std::vector<ExpectedField> fields = fieldsOf(page);
        for (ExpectedField& field : fields) {
            // expectOnlyFields pads the empty text to the field's width, which makes the expected
            // blanks; its false argument below selects this text.
            field.zero = "";
        }
        expectOnlyFields(fields, false, FOCUS_NONE);
    }
}

// Columns 46 to 78 of the key-names rows (6 to 9, 11 to 14, 16 to 19), without trailing blanks.
std::vector<std::string> keyNameRowTexts() {
    std::vector<std::string> rows;
    for (int row : {6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19}) {
        rows.push_back(trimmedRight(screenText(46, row, 33)));
    }
    return rows;
}

TEST(KeyNamesPanel, EachBindingsLabelCodeAndNameOnItsRowAndNothingElse) {
    const Profile sample = sampleProfile();
    Profile duplicates = sampleProfile();
    // Button A and Btn. Start take Pad Up's key; Button Y takes Pad Down's. Pad Left
    // and Btn. Start are unbound with the same stale bytes, which count for nothing.
    const int takers[][2] = {{4, 0}, {10, 0}, {7, 1}};
    for (const auto& taker : takers) {
        setBinding(duplicates, taker[0],
                   static_cast<uint16_t>((duplicates.scanHigh[taker[1]] << 8) | duplicates.scanLow[taker[1]]));
    }
    duplicates.keyMask = static_cast<uint16_t>(duplicates.keyMask & ~(1u << 2));
    const struct {
        const char* what;
        const Profile* profile;
        std::vector<std::string> rows;
    } cases[] = {
        {"sample",
         &sample,
         {"Up      E048  Up", "Down      1E  A", "Left    ----", "Right     39  Space", "A       E01D  RCtrl",
          "B         01  Esc", "X         10  Q", "Y         FF", "L         26  L", "R       E04D  Right",
          "Start   ----", "Select    02  1"}},
        {"duplicates",
         &duplicates,
         {"Up      E048  Up         = A", "Down      1E  A          = Y", "Left    ----", "Right     39  Space",
          "A       E048  Up         = Up", "B         01  Esc", "X         10  Q", "Y         1E  A          = Down",
          "L         26  L", "R       E04D  Right", "Start   E048  Up         = Up", "Select    02  1"}},
        {"none", nullptr, std::vector<std::string>(12, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetScreen();
        fillRow(6, 'x', RESET_LOOK);
        drawKeyNames(c.profile);
        EXPECT_EQ(keyNameRowTexts(), c.rows);
        // Each row is filled to column 78 in the normal look; the cells around it stay.
        for (int row : {6, 19}) {
            EXPECT_TRUE(spanHasAttribute(46, row, 33, NORMAL_LOOK));
        }
        EXPECT_EQ(screenText(44, 6, 2), "xx");
        EXPECT_EQ(screenText(79, 6, 2), "xx");
        EXPECT_EQ(screenRowText(10), std::string(80, ' '));
        EXPECT_TRUE(spanHasAttribute(1, 10, 80, RESET_LOOK));
    }
}

TEST(ProfileFields, KeysBoundTwiceDrawnInTheirOwnLooksFocusedOrNot) {
    const uint8_t DUPLICATE_LOOK = 0x4F;              // white on red
    const uint8_t DUPLICATE_HIGHLIGHTED_LOOK = 0x34;  // red on cyan
    Profile profile = sampleProfile();
    setBinding(profile, 5, 0xE048);   // Button B takes Pad Up's key
    setBinding(profile, 10, 0x002C);  // Btn. Start: the stale bytes of unbound Pad Left, which stays unbound
    const struct {
        int focus;
        uint8_t padUp, buttonB, padLeft, buttonA;
    } cases[] = {
        {FOCUS_NONE, DUPLICATE_LOOK, DUPLICATE_LOOK, NORMAL_LOOK, NORMAL_LOOK},
        {3, DUPLICATE_HIGHLIGHTED_LOOK, DUPLICATE_LOOK, NORMAL_LOOK, NORMAL_LOOK},
        {8, DUPLICATE_LOOK, DUPLICATE_HIGHLIGHTED_LOOK, NORMAL_LOOK, NORMAL_LOOK},
        {5, DUPLICATE_LOOK, DUPLICATE_LOOK, HIGHLIGHTED_LOOK, NORMAL_LOOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        resetScreen();
        drawProfileFields(&profile, static_cast<int16_t>(c.focus), PAGE_KEYS);
        EXPECT_TRUE(spanHasAttribute(12, 16, 4, c.padUp));
        EXPECT_TRUE(spanHasAttribute(21, 17, 4, c.buttonB));
        EXPECT_TRUE(spanHasAttribute(12, 18, 4, c.padLeft));
        EXPECT_TRUE(spanHasAttribute(21, 16, 4, c.buttonA));
        EXPECT_TRUE(spanHasAttribute(35, 18, 4, NORMAL_LOOK));  // Btn. Start shares bytes only with no binding
    }
    // The touch-pad page has no key fields: nothing there is drawn as a duplicate.
    resetScreen();
    drawProfileFields(&profile, FOCUS_NONE, PAGE_TOUCHPAD);
    EXPECT_TRUE(spanHasAttribute(27, 16, 3, NORMAL_LOOK));
}

TEST(OptionPanel, SwitchingPagesLeavesNothingOfTheOther) {
    const Profile sample = sampleProfile();
    const EditorPage switches[][2] = {{PAGE_TOUCHPAD, PAGE_KEYS}, {PAGE_KEYS, PAGE_TOUCHPAD}};
    for (const auto& pages : switches) {
        resetScreen();
        drawMainFrame(pages[0]);
        drawProfileFields(&sample, 5, pages[0]);
        drawOptionPanel(pages[1]);
        SCOPED_TRACE(pages[1] == PAGE_KEYS ? "to the keys page" : "to the touch-pad page");
        // Below the upper fields: the panel, and the frame's own rows below it.
        expectFrameRows(pages[1], 13);
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), rowBelowThePanels());
    }
    // Any page but the touch-pad one shows the key bindings.
    resetScreen();
    drawMainFrame(PAGE_TOUCHPAD);
    drawOptionPanel(static_cast<EditorPage>(7));
    expectFrameRows(PAGE_KEYS);
}

}  // namespace
