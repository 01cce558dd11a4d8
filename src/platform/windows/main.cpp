// The Windows program's entry: the arguments are taken from the wide command line (the C
// runtime's own argv has them in the ANSI code page, which turns other letters into
// '?'), then the program runs as every build runs it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/windows/arguments.h"

int main(int argc, char** argv) {
    std::vector<std::string> words;
    if (!utf8Arguments(GetCommandLineW(), &words)) {
        return runProgram(argc, argv);
    }
    std::vector<char*> utf8Argv;
    utf8Argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        utf8Argv.push_back(word.data());
    }
    utf8Argv.push_back(nullptr);
    return runProgram(static_cast<int>(words.size()), utf8Argv.data());
}
