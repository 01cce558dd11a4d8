// Where a file stands: its directory, open, and its name there, with what was found
// there; a file is told by its device and inode.
#pragma once

#include <sys/stat.h>

#include <string>

// The place of a file: the directory it stands in, open, and its name there.
struct Place {
    int directory = -1;
    std::string name;
    std::string path;     // the path it was found under
    struct stat read {};  // the file read there, or what the user agreed to overwrite
    // The stamps of read cannot show a change made since: the file system keeps times
    // in steps (FAT's 2 seconds) and read was looked at within the step of its last
    // modification, in which a change of the same size leaves every stamp as it was.
    bool stampsBlind = false;
};

// Takes read as what stands at the place now, and whether its stamps can show a change.
void noteRead(Place& place, const struct stat& read);

// Whether the stamps of a file modified at modified, looked at on a file system of type
// fileSystem (statfs's f_type) at looked, can miss a change made after the look: on FAT,
// whose modification times go in 2-second steps (and whose change time is no time of
// its own), while the look is within the step of the modification, a second of clock
// slack allowed.
bool stampsCanMissAChange(long fileSystem, const struct timespec& modified, const struct timespec& looked);

// Whether two looks found one file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);

// Closes fd when it is one (not -1), errno kept.
void closeKeepingErrno(int fd);

// Resolves path, links and all, to a directory and a name in it. False with errno set
// when the path names nothing or its directory cannot be opened.
bool resolvePlace(const char* path, Place& place);

// What stands at the place's name now, not followed if it is a link.
bool standingAt(const Place& place, struct stat& standing);

// The same file (or link), of the same size, neither modified nor changed (its owner,
// mode, links) since: its modification and change times are as they were.
bool unchanged(const struct stat& now, const struct stat& before);
