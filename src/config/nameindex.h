// The name index of the profile table: a 16-bit tag of each profile's name, kept in a
// compact run beside the slots, so that looking a name up reads the tags and opens only
// the records whose tag agrees (about one in 65,536 of the others). Pure code: the table
// decides where the tags are stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/vocabulary.h"

using NameTag = uint16_t;

// The tag of a name of length characters (at most PROFILE_NAME_MAX).
NameTag nameTag(const char* name, std::size_t length);

// A wanted name prepared for the comparison with stored names: its tag, its characters as
// one word, the mask that keeps them and their terminator, and whether it fills the field.
struct WantedName {
    NameTag tag;
    uint64_t word;
    uint64_t mask;
    bool fullLength;
};

// name holds length characters, at most PROFILE_NAME_MAX.
WantedName wantedName(const char* name, std::size_t length);

// Whether a stored name field (PROFILE_NAME_MAX + 1 bytes, zero after the name) holds
// exactly the wanted name.
bool nameEquals(const char* field, const WantedName& wanted);

// The first index in [from, count) whose tag is tag, or count when there is none.
uint32_t nextTagMatch(const NameTag* tags, uint32_t from, uint32_t count, NameTag tag);
