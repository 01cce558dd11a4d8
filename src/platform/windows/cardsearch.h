// The card search on Windows: the root of every drive letter. The roots are a parameter
// for the tests.
#pragma once

#include <string>
#include <vector>

// "A:\" .. "Z:\" for every drive letter the system has.
std::vector<std::wstring> driveRoots();

// For each root (ending in a backslash) whose DATA\PELNO\PELNO.INI (any case) is a
// file: that file's path in UTF-8, with the names as stored, in the roots' order. A
// drive that is not ready (no disk in it) is passed over without asking the user.
std::vector<std::string> findCardsOnRoots(const std::vector<std::wstring>& roots);
