/*
 * Drives the choice bars, the text prompt and the profile name check with scripted keys on a drawn
 * editor frame. Each time a dialog asks for a key, PromptWatch records the two prompt lines and
 * the cursor, so a test can compare what the user saw at every step with the answer returned.
 * After each dialog the prompt lines must be blank again. The name check needs no screen and is
 * tested on plain buffers.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/editor_frame.h"
#include "support/expected.h"
#include "support/screen_probe.h"
#include "support/scripted_keys.h"
#include "support/test_sources.h"
#include "ui/cursorshape.h"
#include "ui/field.h"
#include "ui/frame.h"
#include "ui/profilename.h"

namespace {

// The prompt lines as the user sees them while a dialog waits for a key.
struct PromptView {
    std::string upper;  // columns 4 to 40 of row 22
    std::string lower;  // columns 4 to 40 of row 23
    // One attribute for each character of lower: index 0 is column 4, index 36 is column 40.
    std::vector<uint8_t> lowerAttributes;
    int cursorColumn;
    int cursorRow;
    uint16_t cursorShape;
};

// The prompt lines as the user sees them.
PromptView lookAtPrompt() {
    PromptView view{};
    view.upper = screenText(4, 22, 37);
    view.lower = screenText(4, 23, 37);
    view.cursorColumn = cursorColumn();
    view.cursorRow = cursorRow();
    view.cursorShape = screen().cursorShape;
    for (int c = 4; c <= 40; ++c) {
        view.lowerAttributes.push_back(cellAt(c, 23).attribute);
    }
    return view;
}

// Feeds keys and takes a look at the prompt lines each time the dialog asks for one.
struct PromptWatch {
    explicit PromptWatch(const std::vector<DosKey>& keys) { script.press(keys); }
    std::vector<PromptView> views;
    // The hook runs at each request for a key, before that key acts, so views[0] shows the dialog
    // as first drawn. It captures this, so the watch must stay where it was built.
    ScriptedKeys script{[this] { views.push_back(lookAtPrompt()); }};
};

constexpr uint16_t VISIBLE_SHAPE = CURSOR_SHAPE_UNDERLINE;

class Dialogs : public OnTheEditorFrame {
protected:
    // Both prompt lines blank in the normal look, the frame's border beside them intact,
    // the cursor hidden and the colours white on black.
    static void expectPromptLinesCleared() {
        // Columns 4 to 40 are the dialog's to clear. Columns 2 and 42 hold the frame, whose 0xB3
        // is the vertical line of code page 437; a dialog that cleared too widely would wipe it.
        for (int row : {22, 23}) {
            EXPECT_EQ(screenText(4, row, 37), std::string(37, ' ')) << "row " << row;
            EXPECT_TRUE(spanHasAttribute(4, row, 37, NORMAL_LOOK)) << "row " << row;
            EXPECT_EQ(cellAt(2, row).character, 0xB3) << "row " << row;
            EXPECT_EQ(cellAt(42, row).character, 0xB3) << "row " << row;
        }
        EXPECT_EQ(screen().cursorShape, CURSOR_HIDDEN);
        EXPECT_EQ(screen().attribute, NORMAL_LOOK);
    }
};

struct ItemPlace {
    const char* text;
    // Both columns are 1-based screen columns and both are included: Save at 18 to 21 is four
    // characters.
    int firstColumn;
    int lastColumn;
};

struct BarLayout {
    const char* name;
    std::function<int16_t()> ask;
    const char* label;
    std::vector<ItemPlace> items;
};

// The last item ends at column 39 and one blank separates neighbours. Counting back for the exit
// question, Cancel takes 34 to 39, Don't Save 23 to 32 and Save 18 to 21.
TEST_F(Dialogs, ItemsStandRightAlignedWithTheFirstSelected) {
    const BarLayout bars[] = {
        {"exit question",
         [] { return runChoiceBar(exitChoiceBar); },
         expectedText("exit_question"),
         {{"Save", 18, 21}, {"Don't Save", 23, 32}, {"Cancel", 34, 39}}},
        {"message", [] { return showMessage("Profile already exists"); }, "Profile already exists", {{"OK", 38, 39}}},
        {"yes/no question",
         [] { return askYesNo("Delete Profile?"); },
         "Delete Profile?",
         {{"Yes", 34, 36}, {"No", 38, 39}}},
    };
    for (const BarLayout& bar : bars) {
        SCOPED_TRACE(bar.name);
        // Escape ends the dialog at its first request, so exactly one view is expected, and it
        // shows the untouched starting state.
        PromptWatch keys({KEY_ESCAPE_KEY});
        bar.ask();
        ASSERT_EQ(keys.views.size(), 1u);
        const PromptView& view = keys.views[0];

        std::string label(37, ' ');
        // Overwriting the start of 37 blanks keeps the length, so the comparison also proves that
        // nothing follows the label.
        label.replace(0, std::string(bar.label).size(), bar.label);
        EXPECT_EQ(view.upper, label);

        std::string lower(37, ' ');
        std::vector<uint8_t> attributes(37, NORMAL_LOOK);
        for (std::size_t i = 0; i < bar.items.size(); ++i) {
            const ItemPlace& item = bar.items[i];
            // Subtracting 4 turns a screen column into a string index: Save at column 18 starts at
            // index 14.
            lower.replace(item.firstColumn - 4, item.lastColumn - item.firstColumn + 1, item.text);
            if (i == 0) {
                for (int c = item.firstColumn; c <= item.lastColumn; ++c) {
                    attributes[c - 4] = HIGHLIGHTED_LOOK;
                }
            }
        }
        EXPECT_EQ(view.lower, lower);
        EXPECT_EQ(view.lowerAttributes, attributes);
        expectPromptLinesCleared();
    }
}

struct ChoiceCase {
    const char* name;
    std::function<int16_t()> ask;
    std::vector<DosKey> keys;
    // The item's place counted from 0 at the left, or -1 for Escape, whatever was selected then.
    int16_t answer;
    std::vector<char> selectionShown;  // first letter of the highlighted item at each key
};

// Each selection is recorded before its key acts. With Left, Right, Right, Right, Left, Enter the
// views show S, S, D, C, C, D: the first Left and the third Right meet an end and change nothing,
// and Enter answers 1 for Don't Save.
TEST_F(Dialogs, ChoiceBarKeys) {
    const auto exitBar = [] { return runChoiceBar(exitChoiceBar); };
    const auto message = [] { return showMessage("Invalid Profile Name"); };
    const auto yesNo = [] { return askYesNo("Delete Profile?"); };
    const DosKey F1 = keyExtended(SCAN_F1);
    const ChoiceCase cases[] = {
        {"exit: Enter at once saves", exitBar, {KEY_ENTER_KEY}, 0, {'S'}},
        {"exit: Right Right Enter cancels",
         exitBar,
         {KEY_RIGHT_ARROW, KEY_RIGHT_ARROW, KEY_ENTER_KEY},
         2,
         {'S', 'D', 'C'}},
        {"exit: no wrap at either end",
         exitBar,
         {KEY_LEFT_ARROW, KEY_RIGHT_ARROW, KEY_RIGHT_ARROW, KEY_RIGHT_ARROW, KEY_LEFT_ARROW, KEY_ENTER_KEY},
         1,
         {'S', 'S', 'D', 'C', 'C', 'D'}},
        {"exit: Escape after moving", exitBar, {KEY_RIGHT_ARROW, KEY_ESCAPE_KEY}, -1, {'S', 'D'}},
        {"exit: other keys ignored",
         exitBar,
         {KEY_UP_ARROW, KEY_DOWN_ARROW, KEY_TAB_KEY, KEY_DELETE_KEY, F1, keyChar('x'), keyChar(' '), KEY_ENTER_KEY},
         0,
         {'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S'}},
        {"exit: Ctrl-D acts as Right", exitBar, {keyChar('\x04'), KEY_ENTER_KEY}, 1, {'S', 'D'}},
        {"message: Left and Right change nothing",
         message,
         {KEY_LEFT_ARROW, KEY_RIGHT_ARROW, KEY_ENTER_KEY},
         0,
         {'O', 'O', 'O'}},
        {"message: Escape", message, {KEY_ESCAPE_KEY}, -1, {'O'}},
        {"yes/no: Enter at once is Yes", yesNo, {KEY_ENTER_KEY}, 0, {'Y'}},
        {"yes/no: Right Enter is No", yesNo, {KEY_RIGHT_ARROW, KEY_ENTER_KEY}, 1, {'Y', 'N'}},
        {"yes/no: Escape", yesNo, {KEY_ESCAPE_KEY}, -1, {'Y'}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PromptWatch keys(c.keys);
        EXPECT_EQ(c.ask(), c.answer);
        std::vector<char> shown;
        for (const PromptView& view : keys.views) {
            std::string highlighted;
            for (std::size_t i = 0; i < view.lower.size(); ++i) {
                if (view.lowerAttributes[i] == HIGHLIGHTED_LOOK) {
                    highlighted += view.lower[i];
                }
            }
            // The first letters differ within each bar, so one letter names the item; '?' stands
            // for no highlight at all.
            shown.push_back(highlighted.empty() ? '?' : highlighted[0]);
        }
        // The lengths must agree too, so a dialog that asks for too few or too many keys fails
        // here.
        EXPECT_EQ(shown, c.selectionShown);
        expectPromptLinesCleared();
    }
}

struct PromptCase {
    const char* name;
    const char* label;
    std::vector<DosKey> keys;
    const char* entered;
    // Input starts one column past the label, which itself starts at column 4. "Profile Name: "
    // has 14 characters, giving 4 + 14 + 1 = 19; "Rename Profile to:" has 18, giving 23.
    int inputColumn;
};

TEST_F(Dialogs, PromptTextReadsALineBehindTheLabel) {
    std::vector<DosKey> editing = typedKeys("abc");
    editing.push_back(KEY_BACKSPACE_KEY);
    editing.push_back(keyChar('d'));
    editing.push_back(KEY_ENTER_KEY);
    // Ten letters against room for eight: i and j must be ignored, while Enter still ends the
    // input.
    std::vector<DosKey> tooLong = typedKeys("abcdefghij");
    tooLong.push_back(KEY_ENTER_KEY);
    std::vector<DosKey> name = typedKeys("Game_1");
    name.push_back(KEY_ENTER_KEY);

    const PromptCase cases[] = {
        {"new name", "Profile Name: ", name, "Game_1", 19},
        {"rename", "Rename Profile to:", name, "Game_1", 23},
        {"Backspace takes back a character", "Profile Name: ", editing, "abd", 19},
        {"at most 8 characters", "Profile Name: ", tooLong, "abcdefgh", 19},
        {"Enter at once", "Profile Name: ", {KEY_ENTER_KEY}, "", 19},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Something left on the lower line by the screen before.
        drawField(4, 23, "TAB     Switch Options", 37, false);
        // Exactly the room the callers give, so that an overrun shows under the sanitizer.
        auto out = std::make_unique<char[]>(PROFILE_NAME_MAX + 1);
        PromptWatch keys(c.keys);
        EXPECT_EQ(promptText(c.label, out.get(), PROFILE_NAME_MAX), 1);
        EXPECT_STREQ(out.get(), c.entered);

        // This view comes before any typing, so it shows the label alone and proves that the text
        // drawn on the lower line above was cleared.
        const PromptView& first = keys.views.front();
        std::string label(37, ' ');
        label.replace(0, std::string(c.label).size(), c.label);
        EXPECT_EQ(first.upper, label);
        EXPECT_EQ(first.lower, std::string(37, ' '));
        EXPECT_EQ(first.cursorColumn, c.inputColumn);
        EXPECT_EQ(first.cursorRow, 22);
        // The cursor shows while the user types, in the shape found at start.
        for (const PromptView& view : keys.views) {
            EXPECT_EQ(view.cursorShape, VISIBLE_SHAPE);
        }
        // What was typed is echoed behind the label, white on black.
        const PromptView& last = keys.views.back();
        // The last view is taken as the dialog asks for Enter, when all typing has been echoed.
        // Nine columns are compared, one more than the longest name, so a ninth echoed character
        // or one left by Backspace would show.
        EXPECT_EQ(last.upper.substr(c.inputColumn - 4, 9), (std::string(c.entered) + "         ").substr(0, 9));
        // An empty entry leaves no typed cell whose colour could be checked.
        if (c.entered[0] != '\0') {
            EXPECT_EQ(cellAt(c.inputColumn, 22).attribute, NORMAL_LOOK);
        }
        expectPromptLinesCleared();
    }
}

// The check works in place and lowers capitals as it goes, so a refused name may come back partly
// changed. In AB.CD the A and B are lowered, the dot ends the check, and CD keeps its capitals.
TEST(ValidateProfileName, AcceptsLettersDigitsUnderscoreAndLowersCapitals) {
    struct NameCase {
        const char* name;
        int valid;
        const char* after;
    };
    const NameCase cases[] = {
        {"Game_1", 1, "game_1"},
        {"default", 1, "default"},
        {"AZ_09az", 1, "az_09az"},
        {"", 0, ""},
        {"my game", 0, "my game"},
        {"a-b", 0, "a-b"},
        {"ABC!", 0, "abc!"},
        {"AB.CD", 0, "ab.CD"},  // stops at the first bad character
        {"caf\xE9", 0, "caf\xE9"},
        {"X\xC4Y", 0, "x\xC4Y"},
        // The neighbours of the accepted ranges.
        {"a/", 0, "a/"},
        {"a:", 0, "a:"},
        {"a@", 0, "a@"},
        {"a[", 0, "a["},
        {"a`", 0, "a`"},
        {"a{", 0, "a{"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[PROFILE_NAME_MAX + 1] = {};
        // std::string::copy writes no terminator; the zeroed buffer supplies it, as at most
        // PROFILE_NAME_MAX characters are copied and the last byte stays zero.
        std::string(c.name).copy(buffer, PROFILE_NAME_MAX);
        EXPECT_EQ(validateProfileName(buffer), c.valid);
        EXPECT_STREQ(buffer, c.after);
    }
}

}  // namespace
