/*
 * Decides by name whether a profile must stay, searching the table for another holder only when
 * the spelling differs from the default in case.
 */
#include "ui/protectedprofile.h"

#include <cstring>

#include "config/textcompare.h"

bool isProtectedProfile(const Configuration* configuration, const Profile* profile) {
    if (std::strcmp(profile->name, DEFAULT_PROFILE_NAME) == 0) {
        return true;
    }
    if (compareNoCase(profile->name, DEFAULT_PROFILE_NAME) != 0) {
        return false;
    }
    if (configuration == nullptr) {
        return true;
    }
    for (uint32_t slot = 0; slot < configuration->profileCount; ++slot) {
        const Profile* other = configuration->profiles[slot];
        // Without the address test a lone "Default" would match itself and lose its protection.
        if (other != profile && compareNoCase(other->name, DEFAULT_PROFILE_NAME) == 0) {
            return false;
        }
    }
    return true;
}
