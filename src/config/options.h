// Every option of a profile, described once: its INI key, the record member that holds
// it, its presence bit, the words it is read and written as and their range, where it
// stands among the profile's lines in the file, and where it stands on the editor's
// screen. The reader, the writer, the editor frame and the profile editor all work from
// this one table, and so do the tests of reading, writing and editing and the reader's
// fuzz target.
//
// The orders differ on purpose and each is kept: the table's own order is the order in
// which the reader compares a key (the bindings, "ScreenScale", "ScreenUpdate",
// "TPMScroll", "TPMTap", "TPMLeft", "TPMRight"); fileOrder is the order of the written
// lines ("TPMRight" before "TPMLeft"); the screen shows the stylus tap before the scroll.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/configuration.h"

enum OptionKind : uint8_t {
    OPTION_SCAN_CODE,  // a binding: a scan code in scanLow and scanHigh, hexadecimal in the file
    OPTION_WORD,       // one word of a vocabulary table, stored as its index
};

// The pages of the editor's lower panel, which Tab switches between: the key bindings
// and the touch-pad mouse options. A field stands on one of them, or, EVERY_PAGE, in
// the configuration box above the panel, which shows with either page.
enum EditorPage : uint8_t {
    PAGE_KEYS = 0,
    PAGE_TOUCHPAD = 1,
    EVERY_PAGE = 2,
};
inline constexpr int PAGE_COUNT = 2;

// A field's cells on the screen: 1-based column and row, and the width it is drawn in.
struct ScreenPlace {
    uint8_t column = 0;
    uint8_t row = 0;
    uint8_t width = 0;
};

// The text before a field that names it, as the panel shows it, and its first column
// on the field's row; no text for a field whose box draws its name itself.
struct ScreenLabel {
    const char* text = nullptr;
    uint8_t column = 0;
};

// A row names the fields it sets; the others are 0, or none.
struct ProfileOption {
    const char* key = nullptr;  // the INI key, as it is written
    OptionKind kind = OPTION_WORD;
    uint8_t binding = 0;  // OPTION_SCAN_CODE: the binding number, index into scanLow and scanHigh
    // OPTION_WORD: the member that holds the word's index.
    uint8_t Profile::*value = nullptr;
    // The mask that holds the presence bit; none where a value of 0 means "not set".
    uint16_t Profile::*presenceMask = nullptr;
    uint16_t presenceBit = 0;
    // OPTION_WORD: the file's words, by value. The reader accepts the entries firstWord
    // to lastWord; a word past highestValue is stored as synonymValue.
    const char* const* words = nullptr;
    uint8_t firstWord = 0;
    uint8_t lastWord = 0;
    uint8_t highestValue = 0;  // the highest value a profile holds; the editor steps up to it
    uint8_t synonymValue = 0;
    uint8_t fileOrder = 0;  // the place of the option's line within a written profile, from 0
    EditorPage page = EVERY_PAGE;
    uint8_t screenOrder = 0;  // the focus number of the option's field on its page
    ScreenPlace place{};
    ScreenLabel label{};
    const char* const* labels = nullptr;  // OPTION_WORD: the screen's texts, by value
    const char* unsetText = nullptr;      // shown while the option is not set
};

inline constexpr const char* const yesNoLabels[BOOLEAN_COUNT] = {"No", "Yes"};
inline constexpr const char* UNSET_OPTION_TEXT = "---";
inline constexpr const char* UNBOUND_KEY_TEXT = "----";

// The screen's focus numbers of the upper fields and of the first field of either page.
inline constexpr uint8_t SCREEN_SCALE_MODE = 1;
inline constexpr uint8_t SCREEN_UPDATE_MODE = 2;
inline constexpr uint8_t SCREEN_FIRST_PANEL_FIELD = 3;

// The written lines: the two screen modes, the bindings, the touch-pad options.
inline constexpr uint8_t FILE_FIRST_BINDING = 2;
inline constexpr uint8_t FILE_FIRST_TOUCHPAD = FILE_FIRST_BINDING + BINDING_COUNT;

// Where binding b's field stands: three columns of four inside the key-bindings panel,
// each field behind its label and a blank.
inline constexpr uint8_t keyFieldColumns[BINDING_COUNT] = {12, 12, 12, 12, 21, 21, 21, 21, 35, 35, 35, 35};
inline constexpr uint8_t keyFieldRows[BINDING_COUNT] = {16, 17, 18, 19, 16, 17, 18, 19, 16, 17, 18, 19};
inline constexpr const char* const keyFieldLabels[BINDING_COUNT] = {
    "Up   :", "Down :", "Left :", "Right:", "A:", "B:", "X:", "Y:", "L     :", "R     :", "Start :", "Select:",
};
inline constexpr uint8_t KEY_FIELD_WIDTH = 4;

// The length of a text of the table; 0 for none.
constexpr uint8_t textLength(const char* text) {
    uint8_t length = 0;
    while (text != nullptr && text[length] != '\0') {
        ++length;
    }
    return length;
}

constexpr ProfileOption bindingOption(int binding) {
    const auto number = static_cast<uint8_t>(binding);
    const char* label = keyFieldLabels[binding];
    return ProfileOption{
        .key = bindingKeyNames[binding],
        .kind = OPTION_SCAN_CODE,
        .binding = number,
        .presenceMask = &Profile::keyMask,
        .presenceBit = static_cast<uint16_t>(1U << binding),
        .fileOrder = static_cast<uint8_t>(FILE_FIRST_BINDING + number),
        .page = PAGE_KEYS,
        .screenOrder = static_cast<uint8_t>(SCREEN_FIRST_PANEL_FIELD + number),
        .place = {keyFieldColumns[binding], keyFieldRows[binding], KEY_FIELD_WIDTH},
        .label = {label, static_cast<uint8_t>(keyFieldColumns[binding] - 1 - textLength(label))},
        .unsetText = UNBOUND_KEY_TEXT,
    };
}

// What a new option needs besides its row here (the rows say in their fields what each
// field means; a row that breaks a rule below or in the frame fails the build and says
// which field to change):
//   1. its member in Profile (config/configuration.h), and where it has a presence bit,
//      the bit beside the others of its mask there;
//   2. its row: .key as written; .kind; .value and, for an option that can be absent,
//      .presenceMask and .presenceBit; .words, .firstWord, .lastWord, .highestValue and
//      .synonymValue; .fileOrder, its written line's place (the rows behind it move
//      down one); .page, .screenOrder (its focus number: the fields behind it on its
//      page move down one), .place on a free spot of its page's box, .label as the
//      page shows it, .labels and .unsetText;
//   3. the expected screens of the frame (tests/frame_test.cpp: its page's panel rows
//      and its field with the sample profile's text);
//   4. where users should hear of it, its line in the manual (doc/pelnocfg.1).
// The reader, the writer, the frame and the editor take it from here, their tests and
// the reader's fuzz target walk this table, and a panel grows by the rows its fields
// take.
inline constexpr ProfileOption profileOptions[] = {
    bindingOption(0),
    bindingOption(1),
    bindingOption(2),
    bindingOption(3),
    bindingOption(4),
    bindingOption(5),
    bindingOption(6),
    bindingOption(7),
    bindingOption(8),
    bindingOption(9),
    bindingOption(10),
    bindingOption(11),
    {
        .key = "ScreenScale",
        .kind = OPTION_WORD,
        .value = &Profile::scaleMode,
        .words = scaleModeNames,
        .firstWord = 1,
        .lastWord = SCALE_MODE_COUNT - 1,
        .highestValue = SCALE_MODE_COUNT - 1,
        .fileOrder = 0,
        .page = EVERY_PAGE,
        .screenOrder = SCREEN_SCALE_MODE,
        .place = {34, 10, 6},
        .label = {"Scale  Mode:", 20},
        .labels = scaleModeNames,
        .unsetText = scaleModeNames[0],
    },
    {
        .key = "ScreenUpdate",
        .kind = OPTION_WORD,
        .value = &Profile::updateMode,
        .words = updateModeNames,
        .firstWord = 1,
        .lastWord = UPDATE_MODE_DIRECT,
        .highestValue = UPDATE_MODE_HIGHEST,
        .synonymValue = UPDATE_MODE_30FPS,
        .fileOrder = 1,
        .page = EVERY_PAGE,
        .screenOrder = SCREEN_UPDATE_MODE,
        .place = {34, 11, 6},
        .label = {"Update Mode:", 20},
        .labels = updateModeNames,
        .unsetText = updateModeNames[0],
    },
    {
        .key = "TPMScroll",
        .kind = OPTION_WORD,
        .value = &Profile::tpmScroll,
        .presenceMask = &Profile::tpmMask,
        .presenceBit = TPM_SCROLL,
        .words = booleanNames,
        .lastWord = BOOLEAN_COUNT - 1,
        .highestValue = BOOLEAN_COUNT - 1,
        .fileOrder = FILE_FIRST_TOUCHPAD,
        .page = PAGE_TOUCHPAD,
        .screenOrder = SCREEN_FIRST_PANEL_FIELD + 1,
        .place = {27, 17, 3},
        .label = {"Enable Stylus Scroll:", 5},
        .labels = yesNoLabels,
        .unsetText = UNSET_OPTION_TEXT,
    },
    {
        .key = "TPMTap",
        .kind = OPTION_WORD,
        .value = &Profile::tpmTap,
        .presenceMask = &Profile::tpmMask,
        .presenceBit = TPM_TAP,
        .words = booleanNames,
        .lastWord = BOOLEAN_COUNT - 1,
        .highestValue = BOOLEAN_COUNT - 1,
        .fileOrder = FILE_FIRST_TOUCHPAD + 1,
        .page = PAGE_TOUCHPAD,
        .screenOrder = SCREEN_FIRST_PANEL_FIELD,
        .place = {27, 16, 3},
        .label = {"Enable Stylus Tap   :", 5},
        .labels = yesNoLabels,
        .unsetText = UNSET_OPTION_TEXT,
    },
    {
        .key = "TPMLeft",
        .kind = OPTION_WORD,
        .value = &Profile::tpmLeft,
        .presenceMask = &Profile::tpmMask,
        .presenceBit = TPM_LEFT,
        .words = bindingKeyNames,
        .lastWord = BINDING_COUNT - 1,
        .highestValue = BINDING_COUNT - 1,
        .fileOrder = FILE_FIRST_TOUCHPAD + 3,
        .page = PAGE_TOUCHPAD,
        .screenOrder = SCREEN_FIRST_PANEL_FIELD + 2,
        .place = {27, 18, 12},
        .label = {"Left  Click         :", 5},
        .labels = bindingLabels,
        .unsetText = UNSET_OPTION_TEXT,
    },
    {
        .key = "TPMRight",
        .kind = OPTION_WORD,
        .value = &Profile::tpmRight,
        .presenceMask = &Profile::tpmMask,
        .presenceBit = TPM_RIGHT,
        .words = bindingKeyNames,
        .lastWord = BINDING_COUNT - 1,
        .highestValue = BINDING_COUNT - 1,
        .fileOrder = FILE_FIRST_TOUCHPAD + 2,
        .page = PAGE_TOUCHPAD,
        .screenOrder = SCREEN_FIRST_PANEL_FIELD + 3,
        .place = {27, 19, 12},
        .label = {"Right Click         :", 5},
        .labels = bindingLabels,
        .unsetText = UNSET_OPTION_TEXT,
    },
};

inline constexpr std::size_t PROFILE_OPTION_COUNT = sizeof profileOptions / sizeof profileOptions[0];
inline constexpr uint8_t NO_OPTION = 0xFF;

// The options in the order of the written lines. Pointers, not indexes: the writer
// walks this for every profile, and on the 16-bit build an index costs a multiplication.
struct FileOrder {
    const ProfileOption* option[PROFILE_OPTION_COUNT];
};

constexpr FileOrder makeFileOrder() {
    FileOrder order{};
    for (const ProfileOption& option : profileOptions) {
        order.option[option.fileOrder] = &option;
    }
    return order;
}

inline constexpr FileOrder optionsInFileOrder = makeFileOrder();

// The index in profileOptions of the field with the focus number on the page, the
// upper fields included: NO_OPTION for the name (focus 0) and past the page's last field.
constexpr uint8_t optionOnScreen(EditorPage page, int focus) {
    for (std::size_t i = 0; i < PROFILE_OPTION_COUNT; ++i) {
        const ProfileOption& option = profileOptions[i];
        if ((option.page == page || option.page == EVERY_PAGE) && option.screenOrder == focus) {
            return static_cast<uint8_t>(i);
        }
    }
    return NO_OPTION;
}

// How many fields a page shows, the name and the upper ones included.
constexpr int pageFieldCount(EditorPage page) {
    int count = SCREEN_FIRST_PANEL_FIELD;
    while (optionOnScreen(page, count) != NO_OPTION) {
        ++count;
    }
    return count;
}

// The most fields any page shows.
constexpr int MOST_PAGE_FIELDS = [] {
    int most = 0;
    for (int page = 0; page < PAGE_COUNT; ++page) {
        const int count = pageFieldCount(static_cast<EditorPage>(page));
        most = count > most ? count : most;
    }
    return most;
}();

namespace optionchecks {

// Every order is a place for every option and each place is taken once.
constexpr bool fileOrderComplete() {
    for (std::size_t place = 0; place < PROFILE_OPTION_COUNT; ++place) {
        int taken = 0;
        for (const ProfileOption& option : profileOptions) {
            taken += option.fileOrder == place ? 1 : 0;
        }
        if (taken != 1) {
            return false;
        }
    }
    return true;
}

// The upper fields take the focus numbers after the name's, the fields of a page those
// from SCREEN_FIRST_PANEL_FIELD on, and on every page each number up to its last field
// is one option's.
constexpr bool screenOrderComplete() {
    for (const ProfileOption& option : profileOptions) {
        if ((option.page == EVERY_PAGE) != (option.screenOrder < SCREEN_FIRST_PANEL_FIELD) || option.screenOrder == 0 ||
            option.page > EVERY_PAGE) {
            return false;
        }
    }
    int fields = 0;
    for (int page = 0; page < PAGE_COUNT; ++page) {
        for (int focus = 1; focus < pageFieldCount(static_cast<EditorPage>(page)); ++focus) {
            fields += optionOnScreen(static_cast<EditorPage>(page), focus) != NO_OPTION ? 1 : 0;
        }
    }
    constexpr int UPPER_OPTIONS = SCREEN_FIRST_PANEL_FIELD - 1;  // shown on every page
    return fields == static_cast<int>(PROFILE_OPTION_COUNT) + (PAGE_COUNT - 1) * UPPER_OPTIONS;
}

// A word option has a member for its value, is read from words it can also write, and
// its synonyms name values it holds. (Its .words and .labels are not compared with
// none here: not every compiler compares a table's address in a constant expression.
// A word option without them fails the build where the writer and the frame measure
// them.)
constexpr bool wordRangesAgree() {
    for (const ProfileOption& option : profileOptions) {
        if (option.kind == OPTION_WORD &&
            (option.value == nullptr || option.firstWord > option.highestValue ||
             option.highestValue > option.lastWord || option.synonymValue > option.highestValue)) {
            return false;
        }
    }
    return true;
}

// An option that can be absent has one bit of its own in its mask; one that cannot is
// a word whose value 0 means "not set".
constexpr bool presenceBitsOwn() {
    for (const ProfileOption& option : profileOptions) {
        if (option.presenceMask == nullptr) {
            if (option.kind != OPTION_WORD || option.presenceBit != 0) {
                return false;
            }
            continue;
        }
        if (option.presenceBit == 0 || (option.presenceBit & (option.presenceBit - 1)) != 0) {
            return false;
        }
        for (const ProfileOption& other : profileOptions) {
            if (&other != &option && other.presenceMask == option.presenceMask &&
                other.presenceBit == option.presenceBit) {
                return false;
            }
        }
    }
    return true;
}

static_assert(fileOrderComplete(), "each row needs a .fileOrder of its own, from 0 to one less than the rows");
static_assert(wordRangesAgree(),
              "a word option needs .value, .words and .labels, and .firstWord <= .highestValue "
              "<= .lastWord and .synonymValue <= .highestValue");
static_assert(screenOrderComplete(),
              "each page needs its fields' .screenOrder numbered without a gap or a double "
              "from SCREEN_FIRST_PANEL_FIELD, and EVERY_PAGE rows the numbers before it");
static_assert(presenceBitsOwn(),
              "a row with a .presenceMask needs a .presenceBit of one bit no other row of the "
              "mask has; a row without one must be a word whose value 0 means not set");

}  // namespace optionchecks
