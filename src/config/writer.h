// Rewrites the INI file the configuration was read from, in the normalised form.
// Answers 1 when the whole file is on disk, 0 after a reported failure.
#pragma once

#include <cstddef>

#include "config/configuration.h"

int saveConfiguration(const Configuration* configuration);

// The text a save writes for one profile: its header, its lines and the empty line,
// each ended by CR LF, at text (PROFILE_TEXT_BYTES at most). Answers its length.
inline constexpr std::size_t PROFILE_TEXT_BYTES = 1024;
std::size_t composeProfileText(const Profile& profile, char* text);
// The one line a save writes for the option (an index into profileOptions) of a profile
// that has it set, "KEY=VALUE" and CR LF, at text (PROFILE_TEXT_BYTES at most); 0 when
// the option is not set.
std::size_t composeOptionLine(const Profile& profile, std::size_t option, char* text);
