/*
 * Runs modal prompts on the two prompt lines, blocking the caller until the user answers. Messages
 * and yes/no questions wrap their text in a ChoiceBar and go through runChoiceBar, which redraws
 * the items after each key and returns an index or -1. The text prompt hands its line to inputLine
 * instead, showing the cursor just for that call. It asks for the remembered shape, so
 * saveCursorShape has to run first.
 */
#include "ui/dialogs.h"

#include <cstddef>
#include <cstring>

#include "platform/lineinput.h"
#include "platform/screen.h"
#include "ui/cursorshape.h"
#include "ui/editkey.h"
#include "ui/field.h"

namespace {

void drawChoiceItems(const ChoiceBar& bar, int selection) {
    // Right-aligned: the last item ends at column 39, one blank before each item.
    int offset = PROMPT_WIDTH;
    for (int i = bar.itemCount - 1; i >= 0; --i) {
        const ChoiceItem& item = bar.items[i];
        // With Yes and No, No gives 37 - 3 = 34, so column 38; Yes gives 34 - 4 = 30, so column
        // 34.
        offset -= item.length + 1;
        drawField(static_cast<int16_t>(PROMPT_COLUMN + offset), PROMPT_LOWER_ROW, item.text, item.length,
                  i == selection);
    }
}

// N comes from the array itself, so the count cannot disagree with the items. The bar holds
// pointers only: label and items must outlive it.
template <std::size_t N>
ChoiceBar barWithLabel(const char* label, const ChoiceItem (&items)[N]) {
    return ChoiceBar{label, static_cast<uint16_t>(std::strlen(label)), static_cast<uint16_t>(N), items};
}

}  // namespace

void clearPromptLine(int16_t row) { drawField(PROMPT_COLUMN, row, "", PROMPT_WIDTH, false); }

int16_t runChoiceBar(const ChoiceBar& bar) {
    drawField(PROMPT_COLUMN, PROMPT_UPPER_ROW, bar.label, PROMPT_WIDTH, false);
    clearPromptLine(PROMPT_LOWER_ROW);
    int selection = 0;
    int answer = 0;
    for (;;) {
        drawChoiceItems(bar, selection);
        const EditKey key = readEditKey();
        if (key == EDIT_LEFT) {
            if (selection > 0) {
                --selection;
            }
        } else if (key == EDIT_RIGHT) {
            if (selection < bar.itemCount - 1) {
                ++selection;
            }
        } else if (key == EDIT_ESCAPE) {
            answer = -1;
            break;
        } else if (key == EDIT_ENTER) {
            answer = selection;
            break;
        }
    }
    clearPromptLine(PROMPT_UPPER_ROW);
    clearPromptLine(PROMPT_LOWER_ROW);
    return static_cast<int16_t>(answer);
}

int16_t showMessage(const char* text) { return runChoiceBar(barWithLabel(text, okChoiceItems)); }

int16_t askYesNo(const char* question) { return runChoiceBar(barWithLabel(question, yesNoChoiceItems)); }

int promptText(const char* label, char* out, int16_t maxLength) {
    drawField(PROMPT_COLUMN, PROMPT_UPPER_ROW, label, PROMPT_WIDTH, false);
    clearPromptLine(PROMPT_LOWER_ROW);
    // One blank column between the label and the input.
    moveCursor(PROMPT_COLUMN + 1 + static_cast<int>(std::strlen(label)), PROMPT_UPPER_ROW);
    setCursorShape(0);
    // The line goes straight into out, terminated; the Enter is not kept.
    inputLine(out, maxLength);
    setCursorShape(CURSOR_HIDDEN);
    clearPromptLine(PROMPT_UPPER_ROW);
    return 1;
}
