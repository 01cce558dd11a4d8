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
    // This one is counted among them: it is the only one when the count is 1.
    return configuration == nullptr || configuration->defaultNamed <= 1;
}
