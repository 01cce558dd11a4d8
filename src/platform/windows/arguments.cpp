#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "platform/windows/arguments.h"

#include <cerrno>
#include <string>
#include <vector>

#include "platform/commandline.h"

#include "platform/windows/widepath.h"

bool utf8Arguments(const wchar_t* commandLine, std::vector<std::string>* words) {
    words->clear();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &count);
    if (wide == nullptr) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    words->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        words->push_back(utf8FromWide(wide[i]));
    }
    // One block holds the pointers and the words, so it is freed only after all are converted.
    LocalFree(wide);
    return true;
}

namespace {

// The words of the command line and the argv over them, for the run.
std::vector<std::string> argumentWords;
std::vector<char*> wordPointers;

}  // namespace

// The arguments are taken from the wide command line; when it cannot be split, the C
// runtime's stay.
void takeProgramArguments(int* argc, char*** argv) {
    if (!utf8Arguments(GetCommandLineW(), &argumentWords)) {
        return;
    }
    wordPointers.clear();
    wordPointers.reserve(argumentWords.size() + 1);
    for (std::string& word : argumentWords) {
        wordPointers.push_back(word.data());
    }
    wordPointers.push_back(nullptr);
    *argc = static_cast<int>(argumentWords.size());
    *argv = wordPointers.data();
}
