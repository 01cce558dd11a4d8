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
};

// Whether two looks found one file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);

// Closes fd when it is one (not -1), errno kept.
void closeKeepingErrno(int fd);

// Resolves path, links and all, to a directory and a name in it. False with errno set
// when the path names nothing or its directory cannot be opened.
bool resolvePlace(const char* path, Place& place);

// What stands at the place's name now, not followed if it is a link.
bool standingAt(const Place& place, struct stat& standing);

// The same file (or link), of the same size, not modified since.
bool unchanged(const struct stat& now, const struct stat& before);
