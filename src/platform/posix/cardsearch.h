// The card search on POSIX systems: the mount points under the desktop's media folders,
// read from the mount table. The table and the folders are parameters for the tests.
#pragma once

#include <string>
#include <vector>

// The users whose media folders are looked through: the user ($USER, else $LOGNAME,
// else the account of the user id in /etc/passwd), then, under sudo, the user who ran
// it ($SUDO_USER) when that is another. A name that holds a '/', or is "." or "..",
// is passed over.
std::vector<std::string> mediaUsers();

// "/media/NAME" and "/run/media/NAME" for each of mediaUsers(), then "/media".
std::vector<std::string> defaultMediaRoots();

// The name of the account with user id uid in accountFile (in the format of
// /etc/passwd), or "" when it has none.
std::string accountNameIn(const char* accountFile, unsigned long uid);

// Every mount point of mountTable (in the format of /proc/self/mounts, read by
// getmntent(3), which decodes the escapes \040, \011, \012 and \134) that is one of
// roots or directly inside one, whose DATA/PELNO/PELNO.INI (any case) is a file: that
// file's path, in the table's order, each once. lookedIn, when given, gets every such
// mount point looked in, each once, whether it holds the file or not.
std::vector<std::string> findCardsIn(const char* mountTable, const std::vector<std::string>& roots,
                                     std::vector<std::string>* lookedIn = nullptr);

// Makes findCards read mountTable and look under roots, in place of the system's table
// and the user's folders, until it is called with nullptr.
void searchCardsForTesting(const char* mountTable, const std::vector<std::string>& roots = {});

// mountPoint's DATA/PELNO/PELNO.INI with the names as stored, or "" when it is not there.
std::string cardFileIn(const std::string& mountPoint);
