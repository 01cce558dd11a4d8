// Replacing a file as a whole: the new text goes into a new file beside the old one,
// which takes the old one's name once it is complete and durable.
#pragma once

#include <string>

#include "platform/posix/fileplace.h"

// A new file that is to take the place of an old one.
struct Replacement {
    Place place;               // where it goes; its directory is a descriptor of our own
    std::string temporary;     // the new file's name in that directory
    bool editedPlace = false;  // the place is where the edited file was read
    // The new text is written over the old file itself (temporary is empty): a file of
    // another user's, whose owner a new file could not be given.
    bool inPlace = false;
};

// The new files that saves of the file at place left when they were killed: removed
// while this run holds the file's lock.
void removeLeftovers(const Place& place);
