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

constexpr int KEYS_PAGE_FIELDS = FOCUS_FIRST_PAGE_FIELD + BINDING_COUNT;
constexpr int TOUCHPAD_PAGE_FIELDS = FOCUS_FIRST_PAGE_FIELD + TOUCHPAD_FIELD_COUNT;

// The key bindings form a grid of three columns of four; Up from the top of any column
// goes to the update mode, the other edges stop.
constexpr FocusMoves keysPageMoves[KEYS_PAGE_FIELDS] = {
    {0, 1, 0, 0},                        // name
    {0, 2, CHANGE_VALUE, CHANGE_VALUE},  // scale mode
    {1, 3, CHANGE_VALUE, CHANGE_VALUE},  // update mode
    {2, 4, 3, 7},                        // Pad Up
    {3, 5, 4, 8},                        // Pad Down
    {4, 6, 5, 9},                        // Pad Left
    {5, 6, 6, 10},                       // Pad Right
    {2, 8, 3, 11},                       // Button A
    {7, 9, 4, 12},                       // Button B
    {8, 10, 5, 13},                      // Button X
    {9, 10, 6, 14},                      // Button Y
    {2, 12, 7, 11},                      // Button L
    {11, 13, 8, 12},                     // Button R
    {12, 14, 9, 13},                     // Btn. Start
    {13, 14, 10, 14},                    // Btn. Select
};

// One column of fields: Up and Down move one field and stop at either end; Left and
// Right change every value but the name.
struct ColumnMoves {
    FocusMoves moves[TOUCHPAD_PAGE_FIELDS];
};

constexpr ColumnMoves makeColumnMoves() {
    ColumnMoves column{};
    for (int focus = 0; focus < TOUCHPAD_PAGE_FIELDS; ++focus) {
        const auto up = static_cast<uint8_t>(focus > 0 ? focus - 1 : 0);
        const auto down = static_cast<uint8_t>(focus + 1 < TOUCHPAD_PAGE_FIELDS ? focus + 1 : focus);
        const uint8_t change = focus == FOCUS_NAME ? FOCUS_NAME : CHANGE_VALUE;
        column.moves[focus] = FocusMoves{up, down, change, change};
    }
    return column;
}

constexpr ColumnMoves touchPadPageMoves = makeColumnMoves();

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

bool onKeyField(const EditorState& state) { return state.page == PAGE_KEYS && state.focus >= FOCUS_FIRST_PAGE_FIELD; }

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
    return state.page == PAGE_TOUCHPAD ? touchPadPageMoves.moves[state.focus] : keysPageMoves[state.focus];
}

uint16_t bindingBit(uint16_t focus) { return static_cast<uint16_t>(1u << (focus - FOCUS_FIRST_PAGE_FIELD)); }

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
    const int binding = state.focus - FOCUS_FIRST_PAGE_FIELD;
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
            if (onKeyField(state)) {
                state.profile->keyMask = static_cast<uint16_t>(state.profile->keyMask & ~bindingBit(state.focus));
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
