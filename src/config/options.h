// Every option of a profile, described once: its INI key, the record member that holds
// it, its presence bit, the words it is read and written as and their range, where it
// stands among the profile's lines in the file, and where it stands on the editor's
// screen. The reader, the writer, the editor frame and the profile editor all work from
// this one table; a new option is one more row here and its place in the frame's layout.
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

// Where an option's field stands: in the configuration box above the lower panel, or
// on one of the lower panel's two forms.
enum OptionPanel : uint8_t {
    PANEL_UPPER,
    PANEL_KEYS,
    PANEL_TOUCHPAD,
};

struct ProfileOption {
    const char* key;  // the INI key, as it is written
    OptionKind kind;
    uint8_t binding;  // OPTION_SCAN_CODE: the binding number, index into scanLow and scanHigh
    // OPTION_WORD: the member that holds the word's index.
    uint8_t Profile::*value;
    // The mask that holds the presence bit; none where a value of 0 means "not set".
    uint16_t Profile::*presenceMask;
    uint16_t presenceBit;
    // OPTION_WORD: the file's words, by value. The reader accepts the entries firstWord
    // to lastWord; a word past highestValue is stored as synonymValue.
    const char* const* words;
    uint8_t firstWord;
    uint8_t lastWord;
    uint8_t highestValue;  // the highest value a profile holds; the editor steps up to it
    uint8_t synonymValue;
    uint8_t fileOrder;  // the place of the option's line within a written profile, from 0
    OptionPanel panel;
    uint8_t screenOrder;        // the focus number of the option's field on its panel
    const char* const* labels;  // OPTION_WORD: the screen's texts, by value
    const char* unsetText;      // shown while the option is not set
};

inline constexpr const char* const yesNoLabels[BOOLEAN_COUNT] = {"No", "Yes"};
inline constexpr const char* UNSET_OPTION_TEXT = "---";
inline constexpr const char* UNBOUND_KEY_TEXT = "----";

// The screen's focus numbers of the upper fields and of the first field of either panel.
inline constexpr uint8_t SCREEN_SCALE_MODE = 1;
inline constexpr uint8_t SCREEN_UPDATE_MODE = 2;
inline constexpr uint8_t SCREEN_FIRST_PANEL_FIELD = 3;

// The written lines: the two screen modes, the bindings, the touch-pad options.
inline constexpr uint8_t FILE_FIRST_BINDING = 2;
inline constexpr uint8_t FILE_FIRST_TOUCHPAD = FILE_FIRST_BINDING + BINDING_COUNT;

constexpr ProfileOption bindingOption(int binding) {
    const auto number = static_cast<uint8_t>(binding);
    return ProfileOption{bindingKeyNames[binding],
                         OPTION_SCAN_CODE,
                         number,
                         nullptr,
                         &Profile::keyMask,
                         static_cast<uint16_t>(1U << binding),
                         nullptr,
                         0,
                         0,
                         0,
                         0,
                         static_cast<uint8_t>(FILE_FIRST_BINDING + number),
                         PANEL_KEYS,
                         static_cast<uint8_t>(SCREEN_FIRST_PANEL_FIELD + number),
                         nullptr,
                         UNBOUND_KEY_TEXT};
}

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
    // key, kind, binding, value, presence mask and bit, words, first and last word read,
    // highest value, synonym, file order, panel, screen order, labels, unset text
    {"ScreenScale", OPTION_WORD, 0, &Profile::scaleMode, nullptr, 0, scaleModeNames, 1, SCALE_MODE_COUNT - 1,
     SCALE_MODE_COUNT - 1, 0, 0, PANEL_UPPER, SCREEN_SCALE_MODE, scaleModeNames, scaleModeNames[0]},
    {"ScreenUpdate", OPTION_WORD, 0, &Profile::updateMode, nullptr, 0, updateModeNames, 1, UPDATE_MODE_DIRECT,
     UPDATE_MODE_HIGHEST, UPDATE_MODE_30FPS, 1, PANEL_UPPER, SCREEN_UPDATE_MODE, updateModeNames, updateModeNames[0]},
    {"TPMScroll", OPTION_WORD, 0, &Profile::tpmScroll, &Profile::tpmMask, TPM_SCROLL, booleanNames, 0,
     BOOLEAN_COUNT - 1, BOOLEAN_COUNT - 1, 0, FILE_FIRST_TOUCHPAD, PANEL_TOUCHPAD, SCREEN_FIRST_PANEL_FIELD + 1,
     yesNoLabels, UNSET_OPTION_TEXT},
    {"TPMTap", OPTION_WORD, 0, &Profile::tpmTap, &Profile::tpmMask, TPM_TAP, booleanNames, 0, BOOLEAN_COUNT - 1,
     BOOLEAN_COUNT - 1, 0, FILE_FIRST_TOUCHPAD + 1, PANEL_TOUCHPAD, SCREEN_FIRST_PANEL_FIELD, yesNoLabels,
     UNSET_OPTION_TEXT},
    {"TPMLeft", OPTION_WORD, 0, &Profile::tpmLeft, &Profile::tpmMask, TPM_LEFT, bindingKeyNames, 0, BINDING_COUNT - 1,
     BINDING_COUNT - 1, 0, FILE_FIRST_TOUCHPAD + 3, PANEL_TOUCHPAD, SCREEN_FIRST_PANEL_FIELD + 2, bindingLabels,
     UNSET_OPTION_TEXT},
    {"TPMRight", OPTION_WORD, 0, &Profile::tpmRight, &Profile::tpmMask, TPM_RIGHT, bindingKeyNames, 0,
     BINDING_COUNT - 1, BINDING_COUNT - 1, 0, FILE_FIRST_TOUCHPAD + 2, PANEL_TOUCHPAD, SCREEN_FIRST_PANEL_FIELD + 3,
     bindingLabels, UNSET_OPTION_TEXT},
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

// The index in profileOptions of the field with the focus number on the panel, the
// upper fields included: NO_OPTION for the name (focus 0) and past the panel's last field.
constexpr uint8_t optionOnScreen(OptionPanel panel, int focus) {
    for (std::size_t i = 0; i < PROFILE_OPTION_COUNT; ++i) {
        const ProfileOption& option = profileOptions[i];
        if ((option.panel == panel || option.panel == PANEL_UPPER) && option.screenOrder == focus) {
            return static_cast<uint8_t>(i);
        }
    }
    return NO_OPTION;
}

// How many fields a panel shows, the upper ones included.
constexpr int panelFieldCount(OptionPanel panel) {
    int count = SCREEN_FIRST_PANEL_FIELD;
    while (optionOnScreen(panel, count) != NO_OPTION) {
        ++count;
    }
    return count;
}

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

constexpr bool screenOrderComplete() {
    int fields = 0;
    constexpr OptionPanel panels[] = {PANEL_KEYS, PANEL_TOUCHPAD};
    for (const OptionPanel panel : panels) {
        for (int focus = 1; focus < panelFieldCount(panel); ++focus) {
            fields += optionOnScreen(panel, focus) != NO_OPTION ? 1 : 0;
        }
    }
    constexpr int UPPER_OPTIONS = SCREEN_FIRST_PANEL_FIELD - 1;  // shown on both panels
    return static_cast<std::size_t>(fields - UPPER_OPTIONS) == PROFILE_OPTION_COUNT;
}

// A word option is read from words it can also write, and its synonyms name values it holds.
constexpr bool wordRangesAgree() {
    for (const ProfileOption& option : profileOptions) {
        if (option.kind == OPTION_WORD &&
            (option.firstWord > option.highestValue || option.highestValue > option.lastWord ||
             option.synonymValue > option.highestValue)) {
            return false;
        }
    }
    return true;
}

static_assert(fileOrderComplete());
static_assert(wordRangesAgree());
static_assert(screenOrderComplete());

}  // namespace optionchecks
