// The card search on POSIX systems: the mount points under the desktop's media folders,
// read from the mount table. The table and the folders are parameters for the tests.
#pragma once

#include <string>
#include <vector>

// "/media/$USER", "/run/media/$USER", "/media" (the first two only with a user name:
// $USER, else $LOGNAME, else the account of the user id in /etc/passwd).
std::vector<std::string> defaultMediaRoots();

// The name of the account with user id uid in accountFile (in the format of
// /etc/passwd), or "" when it has none.
std::string accountNameIn(const char* accountFile, unsigned long uid);

// Every mount point of mountTable (in the format of /proc/self/mounts, read by
// getmntent(3), which decodes the escapes \040, \011, \012 and \134) that is one of
// roots or directly inside one, whose DATA/PELNO/PELNO.INI (any case) is a file: that
// file's path, in the table's order, each once.
std::vector<std::string> findCardsIn(const char* mountTable, const std::vector<std::string>& roots);

// mountPoint's DATA/PELNO/PELNO.INI with the names as stored, or "" when it is not there.
std::string cardFileIn(const std::string& mountPoint);
