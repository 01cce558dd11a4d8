// The profile that the screens refuse to delete or rename: the one every INI file must
// hold, so that a saved file can be read again.
#pragma once

#include "config/configuration.h"

// True for a profile named exactly "default", and for the only profile whose name is
// "default" in some mix of capitals (the reader takes the required profile in any
// case, so losing that one would make the saved file unreadable). When two or more
// profiles bear the name in other cases, any but an exact "default" may go.
bool isProtectedProfile(const Configuration* configuration, const Profile* profile);
