// The command line on Windows comes as UTF-16 text; the program's argv is UTF-8, so a
// word outside the ANSI code page (a Greek or Japanese file name) reaches it intact.
#pragma once

#include <string>
#include <vector>

// The words of a command line as CommandLineToArgvW splits it, in UTF-8, the program's
// name first. False when the line cannot be split (the last error says why).
bool utf8Arguments(const wchar_t* commandLine, std::vector<std::string>* words);
