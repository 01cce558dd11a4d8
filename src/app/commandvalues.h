// The words of the commands that name a profile's key and give it a value:
// PROFILE.KEY for --get, PROFILE.KEY=VALUE for --set. Keys are the INI file's own, in any
// letter case; values are what the file holds, or a key's name for a binding.
#pragma once

#include <cstddef>
#include <cstdint>

// A PROFILE.KEY=VALUE read. The profile is length characters of the word (not
// terminated there); "*" is every profile.
struct Setting {
    const char* profile;
    std::size_t profileLength;
    bool everyProfile;
    uint8_t option;  // its index in profileOptions
    bool remove;     // the value was empty: the key is taken out of the profile
    uint16_t value;  // a binding's scan code, or the index of the option's word
};

enum SettingError {
    SETTING_OK,
    SETTING_NO_KEY,     // no ".KEY=" in the word
    SETTING_BAD_KEY,    // KEY is none of a profile's keys
    SETTING_BAD_VALUE,  // VALUE is none the key takes
};

// Reads PROFILE.KEY=VALUE. KEY is what stands between the '=' that first follows a '.' and
// the last '.' before it, so a profile's name may hold both; VALUE is the rest. On an
// error, *bad and *badLength give the part that is wrong (the key or the value).
SettingError readSetting(const char* word, Setting* setting, const char** bad, std::size_t* badLength);

// The value for the option (an index into profileOptions), length characters at text:
// for a binding a key name of the key-names table (a name is taken before a hexadecimal
// code, so "A" is the key A; "0A" is the code) or 1 to 4 hexadecimal digits; for any
// other option one of the words the file may hold, in any letter case. False for
// anything else, an empty text included.
bool readOptionValue(std::size_t option, const char* text, std::size_t length, uint16_t* value);

// The option index of a profile's key, length characters in any letter case; -1 for none.
int optionNamed(const char* key, std::size_t length);
