// Profiles seen through the option table, for the tests and the fuzz targets: what a
// profile means option by option, so that they compare, describe and check every option
// the table has, a new one included, with no code of their own for it.
#pragma once

#include <cstring>
#include <string>

#include "config/options.h"

// Whether the option is set: its presence bit, or for an option without one a value
// other than 0.
inline bool optionSet(const Profile& profile, const ProfileOption& option) {
    if (option.presenceMask != nullptr) {
        return (profile.*option.presenceMask & option.presenceBit) != 0;
    }
    return profile.*option.value != 0;
}

// The option's value: a binding's scan code, or the index of a word.
inline unsigned optionValue(const Profile& profile, const ProfileOption& option) {
    if (option.kind == OPTION_SCAN_CODE) {
        return profile.scanHigh[option.binding] * 256U + profile.scanLow[option.binding];
    }
    return profile.*option.value;
}

// Whether two profiles mean the same: the same name, the same options set and the same
// values in them. What an option that is not set holds counts for nothing.
inline bool sameMeaning(const Profile& a, const Profile& b) {
    if (std::strcmp(a.name, b.name) != 0) {
        return false;
    }
    for (const ProfileOption& option : profileOptions) {
        if (optionSet(a, option) != optionSet(b, option) ||
            (optionSet(a, option) && optionValue(a, option) != optionValue(b, option))) {
            return false;
        }
    }
    return true;
}

// The profile's meaning as text: its name and each option set, as key=value.
inline std::string describeProfile(const Profile& profile) {
    std::string text = std::string("[") + profile.name + "]";
    for (const ProfileOption& option : profileOptions) {
        if (optionSet(profile, option)) {
            text += std::string(" ") + option.key + "=" + std::to_string(optionValue(profile, option));
        }
    }
    return text;
}

// Whether the profile holds only what the table allows: no bit in a presence mask that
// is no option's, and no word set past the option's highest value.
inline bool withinTable(const Profile& profile) {
    for (const ProfileOption& option : profileOptions) {
        if (option.presenceMask != nullptr) {
            uint16_t known = 0;
            for (const ProfileOption& other : profileOptions) {
                known =
                    static_cast<uint16_t>(known | (other.presenceMask == option.presenceMask ? other.presenceBit : 0));
            }
            if ((profile.*option.presenceMask & ~known) != 0) {
                return false;
            }
        }
        if (option.kind == OPTION_WORD && optionSet(profile, option) && profile.*option.value > option.highestValue) {
            return false;
        }
    }
    return true;
}
