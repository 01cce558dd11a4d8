// The prompt-line dialogs: a text prompt, a message, a yes/no question and the general
// row of choices, all on the two prompt lines near the foot of the editor frame. Each
// is modal and leaves both prompt lines blank, the cursor hidden and the colours white
// on black behind it.
#pragma once

#include <cstdint>

// The prompt lines: the upper one holds a label, a question or a hint; the lower one a
// choice bar's items or a second hint.
inline constexpr int16_t PROMPT_COLUMN = 4;
inline constexpr int16_t PROMPT_WIDTH = 37;  // columns 4 to 40
inline constexpr int16_t PROMPT_UPPER_ROW = 22;
inline constexpr int16_t PROMPT_LOWER_ROW = 23;

struct ChoiceItem {
    uint16_t length;  // characters of text; the item is drawn in a field this wide
    const char* text;
};

struct ChoiceBar {
    const char* label;        // shown on the upper prompt line
    uint16_t labelLength;     // the label's character count; drawing goes by the terminator
    uint16_t itemCount;       // at least 1
    const ChoiceItem* items;  // left to right; an item's index is its answer
};

inline constexpr ChoiceItem exitChoiceItems[] = {{4, "Save"}, {10, "Don't Save"}, {6, "Cancel"}};
inline constexpr ChoiceItem okChoiceItems[] = {{2, "OK"}};
inline constexpr ChoiceItem yesNoChoiceItems[] = {{3, "Yes"}, {2, "No"}};

// What the profile list asks when the user leaves it: 0 save, 1 don't save, 2 cancel.
inline constexpr ChoiceBar exitChoiceBar = {"Exit PelnoCfg:", 14, 3, exitChoiceItems};

// Blanks one prompt line.
void clearPromptLine(int16_t row);

// Offers the bar's items right-aligned on the lower prompt line, the first selected;
// Left and Right move the selection without wrapping. Answers the selected index on
// Enter and -1 on Escape; every other key is ignored.
int16_t runChoiceBar(const ChoiceBar& bar);

// Shows text with the single choice "OK": 0 for Enter, -1 for Escape.
int16_t showMessage(const char* text);

// Asks question with "Yes" (selected at the start) and "No": 0 Yes, 1 No, -1 Escape.
int16_t askYesNo(const char* question);

// Shows label and reads a line of at most maxLength characters behind it, with the
// cursor visible while the user types. out needs room for maxLength + 1 characters and
// receives the text, possibly empty. There is no cancel: the answer is always 1.
int promptText(const char* label, char* out, int16_t maxLength);
