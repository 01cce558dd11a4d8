// Paths on Windows: inside the program every path and argument is UTF-8 text; each call
// into Windows takes it as UTF-16, so a folder name outside the ANSI code page (Greek,
// Japanese) is named exactly and never turns into '?'.
#pragma once

#include <string>

// The UTF-16 form of UTF-8 text. Text that is not UTF-8 gives false, with the last error
// (errno) ERROR_NO_UNICODE_TRANSLATION.
bool wideFromUtf8(const char* text, std::wstring* wide);
// The UTF-8 form of UTF-16 text (an unpaired surrogate becomes U+FFFD).
std::string utf8FromWide(const wchar_t* text);

// The full form of a path (GetFullPathNameW), as UTF-16; false with errno set on failure.
bool fullWidePath(const char* path, std::wstring* full);
