#include "ui/profilelist.h"

#include <cstdio>
#include <cstring>

#include "platform/screen.h"
#include "platform/textfile.h"
#include "ui/dialogs.h"
#include "ui/editkey.h"
#include "ui/field.h"
#include "ui/frame.h"
#include "ui/profileeditor.h"
#include "ui/profilename.h"
#include "ui/protectedprofile.h"
#include "ui/snapshot.h"

namespace {

constexpr int16_t LIST_FIRST_ROW = 6;
constexpr int16_t LIST_BAR_COLUMN = 5;  // the bar covers columns 5 to 14
constexpr int16_t LIST_TEXT_COLUMN = 6;
constexpr int16_t LIST_SCROLL_COLUMN = 15;
constexpr const char* LIST_BAR_BLANKS = "          ";
constexpr const char* NEW_ENTRY_TEXT = "<New>";

constexpr const char* SCROLL_UP_MARK = "\x1e";    // code page 437 triangle pointing up
constexpr const char* SCROLL_DOWN_MARK = "\x1f";  // and down
constexpr const char* SCROLL_POSITION_MARK = "|";
constexpr int16_t SCROLL_POSITION_ROWS = 4;  // rows 7 to 10, between the two triangles

constexpr const char* PROFILE_HELP = "UP/DOWN Select ENTER Edit DEL Delete";
constexpr const char* NEW_ENTRY_HELP = "UP/DOWN Select ENTER Create New";
constexpr const char* FILE_CHANGED_QUESTION = "Config File was changed! Overwrite?";

// Finding a profile by typing the start of its name: the characters typed so far show
// on the frame's empty row above the prompt lines while they last.
constexpr int16_t FIND_ROW = 21;
static_assert(OPTION_PANEL_ROW + optionPanelLines(PAGE_KEYS) <= FIND_ROW,
              "the keys page's panel reaches the row the list shows a typed name on: give its new field a free spot "
              "on the rows it has");
constexpr const char* FIND_LABEL = "Find: ";
constexpr int FIND_MAX = PROFILE_NAME_MAX;

constexpr uint8_t NEW_PROFILE_UPDATE_MODE = 2;  // "30FPS"
constexpr uint8_t NEW_PROFILE_SCALE_MODE = 1;   // "Zoom"

enum ExitChoice : int16_t { EXIT_SAVE = 0, EXIT_DONT_SAVE = 1 };

void setLook(bool highlighted) {
    setTextColor(FIELD_TEXT_COLOUR);
    setTextBackground(highlighted ? FIELD_HIGHLIGHTED_BACKGROUND : FIELD_NORMAL_BACKGROUND);
}

void correctListPosition(const Configuration* configuration, int32_t& top, int32_t& selection) {
    const int32_t count = configuration->profileCount;
    if (selection < 0) {
        selection = 0;
    }
    if (selection > count) {
        selection = count;
    }
    if (count < LIST_ROWS) {
        top = 0;
    }
    if (selection < top) {
        top = selection;
    }
    // Only as far as the selection needs: rows below the last entry may stay blank.
    if (selection >= top + LIST_ROWS) {
        top = selection - (LIST_ROWS - 1);
    }
}

const char* entryText(const Configuration* configuration, int32_t entry) {
    if (entry == 0) {
        return NEW_ENTRY_TEXT;
    }
    if (entry <= configuration->profileCount) {
        return configuration->profiles[entry - 1]->name;
    }
    return "";
}

void drawScrollColumn(const Configuration* configuration, int32_t selection) {
    setLook(false);
    for (int16_t i = 0; i < LIST_ROWS; ++i) {
        moveCursor(LIST_SCROLL_COLUMN, LIST_FIRST_ROW + i);
        consolePrint(" ");
    }
    const int32_t entries = int32_t{configuration->profileCount} + 1;
    if (entries <= LIST_ROWS) {
        return;
    }
    moveCursor(LIST_SCROLL_COLUMN, LIST_FIRST_ROW);
    consolePrint("%s", SCROLL_UP_MARK);
    moveCursor(LIST_SCROLL_COLUMN, LIST_FIRST_ROW + LIST_ROWS - 1);
    consolePrint("%s", SCROLL_DOWN_MARK);
    const auto markRow = static_cast<int16_t>(LIST_FIRST_ROW + 1 + (SCROLL_POSITION_ROWS * selection) / entries);
    moveCursor(LIST_SCROLL_COLUMN, markRow);
    consolePrint("%s", SCROLL_POSITION_MARK);
}

Profile* selectedProfile(const Configuration* configuration, int32_t selection) {
    return selection > 0 ? configuration->profiles[selection - 1] : nullptr;
}

struct ListState {
    Configuration* configuration;
    int32_t top;
    int32_t selection;
    int answer;
    char found[FIND_MAX + 1];  // the start of a name typed so far; empty when none
};

void editSelected(ListState& state) {
    runProfileEditor(selectedProfile(state.configuration, state.selection), state.configuration, state.selection - 1);
}

// Asks for the name of a new profile and appends it, every field zero but the name; on
// a name refused or no memory, says why and answers nullptr.
Profile* addNamedProfile(Configuration* configuration) {
    char name[PROFILE_NAME_MAX + 1] = {};
    promptText("Profile Name: ", name, PROFILE_NAME_MAX);
    if (validateProfileName(name) == 0) {
        showMessage("Invalid Profile Name");
        return nullptr;
    }
    if (findProfile(configuration, name) != nullptr) {
        showMessage("Profile already exists");
        return nullptr;
    }
    // A profile the file could not hold at the next start is not made either.
    Profile* profile =
        loadWouldFit(configuration, uint32_t{configuration->profileCount} + 1) ? addProfile(configuration) : nullptr;
    if (profile == nullptr) {
        showMessage("Error: Out of Memory");
        return nullptr;
    }
    setProfileName(configuration, profile, name);
    return profile;
}

void createProfile(ListState& state) {
    Profile* profile = addNamedProfile(state.configuration);
    if (profile == nullptr) {
        return;
    }
    profile->updateMode = NEW_PROFILE_UPDATE_MODE;
    profile->scaleMode = NEW_PROFILE_SCALE_MODE;
    // The list shows the new profile selected while it is edited.
    state.selection = state.configuration->profileCount;
    drawProfileList(state.configuration, state.top, state.selection);
    editSelected(state);
}

// The selected profile's bindings, options and modes under a new name, appended and
// selected.
void copySelected(ListState& state) {
    Configuration* configuration = state.configuration;
    const Profile* source = selectedProfile(configuration, state.selection);
    Profile* copy = addNamedProfile(configuration);
    if (copy == nullptr) {
        return;
    }
    // The copy keeps the name it was given, which the table's tag and count know.
    char name[PROFILE_NAME_MAX + 1];
    std::memcpy(name, copy->name, sizeof name);
    *copy = *source;
    std::memcpy(copy->name, name, sizeof name);
    state.selection = configuration->profileCount;
}

void deleteSelected(ListState& state) {
    Configuration* configuration = state.configuration;
    if (isProtectedProfile(configuration, selectedProfile(configuration, state.selection))) {
        showMessage("Cannot Delete Profile \"default\"");
        return;
    }
    if (askYesNo("Delete Profile:") != 0) {
        return;
    }
    removeProfile(configuration, state.selection - 1);
    // The same entry number now shows the profile that followed; past the end it
    // becomes the new last entry.
    if (state.selection >= configuration->profileCount) {
        state.selection = configuration->profileCount;
        state.top = 0;
    }
}

// What each key does; false when the screen is left.
bool keyUp(ListState& state) {
    --state.selection;
    return true;
}

bool keyDown(ListState& state) {
    ++state.selection;
    return true;
}

// Before a save overwrites a file that another program changed, replaced or put a link
// in place of since it was read, the user is asked; "No" goes back to the list.
bool saveAgreed() {
    if (!editedFileChanged()) {
        return true;
    }
    if (askYesNo(FILE_CHANGED_QUESTION) != 0) {
        return false;
    }
    acceptEditedFileChange();
    return true;
}

bool keyEscape(ListState& state) {
    switch (runChoiceBar(exitChoiceBar)) {
        case EXIT_SAVE:
            if (!saveAgreed()) {
                return true;
            }
            state.answer = 1;
            return false;
        case EXIT_DONT_SAVE:
            state.answer = 0;
            return false;
        default:  // "Cancel" or Escape
            return true;
    }
}

bool keyDelete(ListState& state) {
    if (state.selection > 0) {
        deleteSelected(state);
    }
    return true;
}

bool keyEnter(ListState& state) {
    if (state.selection == 0) {
        createProfile(state);
    } else {
        editSelected(state);
    }
    return true;
}

bool keyInsert(ListState& state) {
    if (state.selection > 0) {
        copySelected(state);
    }
    return true;
}

struct KeyAction {
    EditKey key;
    bool (*act)(ListState&);
};

constexpr KeyAction keyActions[] = {
    {EDIT_UP, keyUp},         {EDIT_DOWN, keyDown},   {EDIT_ESCAPE, keyEscape},
    {EDIT_DELETE, keyDelete}, {EDIT_ENTER, keyEnter}, {EDIT_INSERT, keyInsert},
};

bool findsNames(EditKey key) {
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == '_';
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWith(const char* name, const char* start) {
    for (; *start != '\0'; ++name, ++start) {
        if (lowerCase(*name) != lowerCase(*start)) {
            return false;
        }
    }
    return true;
}

// The first entry from entry on, wrapping round past the last profile, whose name starts
// with start, letter case ignored; 0 when none does ("<New>" is no name).
int32_t entryStartingWith(const Configuration* configuration, int32_t entry, const char* start) {
    const int32_t count = configuration->profileCount;
    for (int32_t step = 0; step < count; ++step) {
        const int32_t candidate = (entry - 1 + step) % count + 1;
        if (startsWith(configuration->profiles[candidate - 1]->name, start)) {
            return candidate;
        }
    }
    return 0;
}

// A character of a name typed in the list: the characters so far and this one select
// the first profile from the selection on whose name starts with them; when none does,
// this character alone is looked for from the profile after the selection on, as a
// character typed first is, so that typing it again goes on to the next such name.
void findTyped(ListState& state, char typed) {
    const std::size_t length = std::strlen(state.found);
    int32_t entry = 0;
    if (length > 0 && length < FIND_MAX) {
        state.found[length] = typed;
        state.found[length + 1] = '\0';
        entry = entryStartingWith(state.configuration, state.selection > 0 ? state.selection : 1, state.found);
    }
    if (entry == 0) {
        state.found[0] = typed;
        state.found[1] = '\0';
        entry = entryStartingWith(state.configuration, state.selection + 1, state.found);
    }
    if (entry == 0) {
        state.found[0] = '\0';
        return;
    }
    state.selection = entry;
}

// Any key without an action only makes the next pass draw the screen again.
bool act(ListState& state, EditKey key) {
    if (findsNames(key)) {
        findTyped(state, static_cast<char>(key));
        return true;
    }
    state.found[0] = '\0';
    for (const KeyAction& action : keyActions) {
        if (action.key == key) {
            return action.act(state);
        }
    }
    return true;
}

void drawFound(const ListState& state) {
    char line[PROMPT_WIDTH + 1] = {};
    if (state.found[0] != '\0') {
        std::snprintf(line, sizeof line, "%s%s", FIND_LABEL, state.found);
    }
    drawField(PROMPT_COLUMN, FIND_ROW, line, PROMPT_WIDTH, false);
}

}  // namespace

void drawProfileList(const Configuration* configuration, int32_t& top, int32_t& selection) {
    correctListPosition(configuration, top, selection);
    for (int16_t i = 0; i < LIST_ROWS; ++i) {
        const int32_t entry = top + i;
        setLook(entry == selection);
        moveCursor(LIST_BAR_COLUMN, LIST_FIRST_ROW + i);
        consolePrint("%s", LIST_BAR_BLANKS);
        moveCursor(LIST_TEXT_COLUMN, LIST_FIRST_ROW + i);
        consoleWriteGlyphs(entryText(configuration, entry));  // a name from the file: glyphs only
    }
    drawScrollColumn(configuration, selection);
}

int runProfileList(Configuration* configuration) {
    ListState state{configuration, 0, 0, 0, {}};
    consolePrint("Running Editor...\r\n");
    ScreenSnapshot snapshot{};
    if (saveScreen(snapshot) == 0) {
        return 0;
    }
    drawMainFrame(PAGE_KEYS);
    for (;;) {
        drawProfileList(configuration, state.top, state.selection);
        const Profile* selected = selectedProfile(configuration, state.selection);
        drawProfileFields(selected, FOCUS_NONE, PAGE_KEYS);
        drawKeyNames(selected);
        drawFound(state);
        // The lower prompt line is left alone: blank, or the editor's last help.
        drawField(PROMPT_COLUMN, PROMPT_UPPER_ROW, selected != nullptr ? PROFILE_HELP : NEW_ENTRY_HELP, PROMPT_WIDTH,
                  false);
        if (!act(state, readEditKey())) {
            break;
        }
    }
    setTextColor(COLOUR_LIGHT_GREY);
    setTextBackground(COLOUR_BLACK);
    restoreScreen(snapshot);
    return state.answer;
}
