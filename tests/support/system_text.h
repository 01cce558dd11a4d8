// The system's text for an error as the error report shows it: strerror's text on
// POSIX, FormatMessage's (without its full stop) on Windows, whose codes differ.
#pragma once

#include <string>

std::string systemErrorText(int posixError, unsigned long windowsError);
