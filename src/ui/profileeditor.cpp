#include "ui/profileeditor.h"

#include <cstdio>

#include "platform/capture.h"
#include "ui/dialogs.h"
#include "ui/editkey.h"
#include "ui/field.h"
#include "ui/frame.h"
#include "ui/profilename.h"
#include "ui/protectedprofile.h"

namespace {

// Where each arrow takes the focus. CHANGE_VALUE: the arrow steps the focused value
// instead; a move to the focus itself does nothing.
constexpr uint8_t CHANGE_VALUE = 0xFF;

struct FocusMoves {
    uint8_t up;
    uint8_t down;
    uint8_t left;
    uint8_t right;
};

// The field of the page nearest to the one with the focus number in one direction: on
// the rows above or below in its column (rowStep -1 or 1), or on its row to the left or
// the right (columnStep -1 or 1); focus itself where there is none.
constexpr uint8_t nearestField(EditorPage page, int focus, int rowStep, int columnStep) {
    const ScreenPlace from = profileOptions[optionOnScreen(page, focus)].place;
    auto best = static_cast<uint8_t>(focus);
    int bestDistance = 0;
    for (int other = FOCUS_FIRST_PAGE_FIELD; other < pageFieldCount(page); ++other) {
        const ScreenPlace to = profileOptions[optionOnScreen(page, other)].place;
        const bool inLine = rowStep != 0 ? to.column == from.column : to.row == from.row;
        const int distance = rowStep != 0 ? (to.row - from.row) * rowStep : (to.column - from.column) * columnStep;
        if (inLine && distance > 0 && (bestDistance == 0 || distance < bestDistance)) {
            best = static_cast<uint8_t>(other);
            bestDistance = distance;
        }
    }
    return best;
}

// The moves of every field, reckoned from where the fields stand. The name and the upper
// fields form a column above the page's fields: Up and Down move one field, Down from
// the last upper field to the page's first. On the page Up and Down go to the nearest
// field above or below in the same column, Up from the top of a column to the last upper
// field; Left and Right change a word's value and on a key binding go to the nearest
// field on its row. An edge stops the focus.
struct PageMoves {
    FocusMoves moves[PAGE_COUNT][MOST_PAGE_FIELDS];
};

constexpr FocusMoves fieldMoves(EditorPage page, int focus) {
    const int count = pageFieldCount(page);
    const auto self = static_cast<uint8_t>(focus);
    if (focus == FOCUS_NAME) {
        return FocusMoves{self, static_cast<uint8_t>(focus + 1), self, self};
    }
    const ProfileOption& option = profileOptions[optionOnScreen(page, focus)];
    FocusMoves moves{};
    if (focus < FOCUS_FIRST_PAGE_FIELD) {
        moves.up = static_cast<uint8_t>(focus - 1);
        moves.down = focus + 1 < count ? static_cast<uint8_t>(focus + 1) : self;
    } else {
        moves.up = nearestField(page, focus, -1, 0);
        moves.up = moves.up != self ? moves.up : static_cast<uint8_t>(FOCUS_FIRST_PAGE_FIELD - 1);
        moves.down = nearestField(page, focus, 1, 0);
    }
    const bool word = option.kind == OPTION_WORD;
    moves.left = word ? CHANGE_VALUE : nearestField(page, focus, 0, -1);
    moves.right = word ? CHANGE_VALUE : nearestField(page, focus, 0, 1);
    return moves;
}

constexpr PageMoves pageMoves = [] {
    PageMoves all{};
    for (int page = 0; page < PAGE_COUNT; ++page) {
        for (int focus = 0; focus < pageFieldCount(static_cast<EditorPage>(page)); ++focus) {
            all.moves[page][focus] = fieldMoves(static_cast<EditorPage>(page), focus);
        }
    }
    return all;
}();

struct HelpRows {
    const char* upper;
    const char* lower;  // "Switch" lines up with "Select" above it
};

constexpr HelpRows nameHelp = {"UP/DOWN Select ENTER Edit ESC Back", "TAB     Switch Options"};
constexpr HelpRows valueHelp = {"UP/DOWN Select LEFT/RIGHT Change", "TAB     Switch Options"};
constexpr HelpRows keyHelp = {"ARROWS Select ENTER Set DEL Remove", "TAB    Switch Options"};

constexpr const char* RENAME_LABEL = "Rename Profile to:";
constexpr const char* ALSO_BOUND_TEXT = "Also bound to ";

struct EditorState {
    Profile* profile;
    Configuration* configuration;
    int32_t slot;  // the profile's place in the configuration's table, -1 for none
    uint16_t focus;
    EditorPage page;
    // After a capture that gave the binding a code another binding holds: that binding,
    // named on the upper prompt line until the next key; else -1.
    int8_t alsoBound;
};

// The binding whose field has the focus; nullptr on any other field.
const ProfileOption* keyField(const EditorState& state) {
    const ProfileOption* option = optionAtFocus(static_cast<int16_t>(state.focus), state.page);
    return option != nullptr && option->kind == OPTION_SCAN_CODE ? option : nullptr;
}

bool onKeyField(const EditorState& state) { return keyField(state) != nullptr; }

const HelpRows& helpFor(const EditorState& state) {
    if (state.focus == FOCUS_NAME) {
        return nameHelp;
    }
    return onKeyField(state) ? keyHelp : valueHelp;
}

void drawHelp(const EditorState& state) {
    const HelpRows& help = helpFor(state);
    if (state.alsoBound >= 0) {
        char line[PROMPT_WIDTH + 1];
        std::snprintf(line, sizeof line, "%s%s", ALSO_BOUND_TEXT, bindingLabels[state.alsoBound]);
        drawField(PROMPT_COLUMN, PROMPT_UPPER_ROW, line, PROMPT_WIDTH, false);
    } else {
        drawField(PROMPT_COLUMN, PROMPT_UPPER_ROW, help.upper, PROMPT_WIDTH, false);
    }
    drawField(PROMPT_COLUMN, PROMPT_LOWER_ROW, help.lower, PROMPT_WIDTH, false);
}

const FocusMoves& movesFor(const EditorState& state) {
    return pageMoves.moves[state.page == PAGE_TOUCHPAD ? PAGE_TOUCHPAD : PAGE_KEYS][state.focus];
}

// One step toward the start (down) or the end of the focused value's sequence, never
// past either end. An option with a presence bit starts its sequence with "not set",
// the bit clear.
void stepValue(Profile& profile, const ProfileOption& option, bool down) {
    uint8_t& value = profile.*option.value;
    const bool optional = option.presenceMask != nullptr;
    uint16_t* mask = optional ? &(profile.*option.presenceMask) : nullptr;
    const bool present = !optional || (*mask & option.presenceBit) != 0;
    if (down) {
        if (!present) {
            return;
        }
        if (value > 0) {
            --value;
        } else if (optional) {
            *mask = static_cast<uint16_t>(*mask & ~option.presenceBit);
        }
        return;
    }
    if (!present) {
        *mask = static_cast<uint16_t>(*mask | option.presenceBit);
        value = 0;
    } else if (value < option.highestValue) {
        ++value;
    }
}

void arrow(EditorState& state, uint8_t target, bool down) {
    if (target == CHANGE_VALUE) {
        const ProfileOption* option = optionAtFocus(static_cast<int16_t>(state.focus), state.page);
        if (option != nullptr && option->kind == OPTION_WORD) {
            stepValue(*state.profile, *option, down);
        }
    } else {
        state.focus = target;
    }
}

void switchPage(EditorState& state) {
    state.page = state.page == PAGE_KEYS ? PAGE_TOUCHPAD : PAGE_KEYS;
    if (state.focus > FOCUS_FIRST_PAGE_FIELD) {
        state.focus = FOCUS_FIRST_PAGE_FIELD;
    }
    drawOptionPanel(state.page);
}

void rename(EditorState& state) {
    Profile& profile = *state.profile;
    if (isProtectedProfile(state.configuration, &profile)) {
        showMessage("Cannot Rename Profile \"default\"");
        return;
    }
    char newName[PROFILE_NAME_MAX + 1] = {};
    promptText(RENAME_LABEL, newName, PROFILE_NAME_MAX);
    if (validateProfileName(newName) == 0) {
        showMessage("Invalid Profile Name");
        return;
    }
    const Profile* holder = state.configuration != nullptr ? findProfile(state.configuration, newName) : nullptr;
    if (holder != nullptr && holder != &profile) {
        showMessage("Profile already exists");
        return;
    }
    if (state.configuration != nullptr && state.slot >= 0) {
        setProfileNameAt(state.configuration, static_cast<uint32_t>(state.slot), newName);
    } else {
        setProfileName(state.configuration, &profile, newName);
    }
}

void captureBinding(EditorState& state) {
    drawField(PROMPT_COLUMN, PROMPT_UPPER_ROW, "Press Key", PROMPT_WIDTH, true);
    clearPromptLine(PROMPT_LOWER_ROW);
    const uint16_t scanCode = captureScanCode();
    const int binding = keyField(state)->binding;
    setBinding(*state.profile, binding, scanCode);
    state.alsoBound = static_cast<int8_t>(bindingWithSameCode(*state.profile, binding));
}

// Acts on one key; false when the user leaves.
bool handleKey(EditorState& state, EditKey key) {
    const FocusMoves& moves = movesFor(state);
    state.alsoBound = -1;
    switch (key) {
        case EDIT_ESCAPE:
            return false;
        case EDIT_TAB:
            switchPage(state);
            break;
        case EDIT_ENTER:
            if (state.focus == FOCUS_NAME) {
                rename(state);
            } else if (onKeyField(state)) {
                captureBinding(state);
            }
            break;
        case EDIT_DELETE:
            // Only the mark goes: the scan code's bytes stay, no longer shown or written.
            if (const ProfileOption* binding = keyField(state)) {
                uint16_t& mask = state.profile->*binding->presenceMask;
                mask = static_cast<uint16_t>(mask & ~binding->presenceBit);
            }
            break;
        case EDIT_UP:
            state.focus = moves.up;
            break;
        case EDIT_DOWN:
            state.focus = moves.down;
            break;
        case EDIT_LEFT:
            arrow(state, moves.left, true);
            break;
        case EDIT_RIGHT:
            arrow(state, moves.right, false);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

int runProfileEditor(Profile* profile, Configuration* configuration, int32_t slot) {
    EditorState state{profile, configuration, slot, FOCUS_NAME, PAGE_KEYS, -1};
    for (;;) {
        drawProfileFields(profile, static_cast<int16_t>(state.focus), state.page);
        drawKeyNames(profile);
        drawHelp(state);
        if (!handleKey(state, readEditKey())) {
            break;
        }
    }
    // The list screen goes on with the key-bindings panel; the help rows stay.
    drawOptionPanel(PAGE_KEYS);
    drawProfileFields(profile, FOCUS_NONE, PAGE_KEYS);
    return 1;
}
