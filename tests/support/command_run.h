// A program run as a script runs it: in the test's directory, with no terminal, standard
// output and error sent to files that are read back and removed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

struct CommandOutcome {
    int status;
    std::string output;
    std::string error;
};

// program (a path, or a runner and a path) with arguments; before, when given, is a
// shell pipe or redirection that feeds its standard input (else it reads /dev/null).
inline CommandOutcome runInShell(const TempDir& dir, const std::string& program, const std::string& arguments,
                                 const std::string& before = "") {
    const std::string command = "bash -c '" + before + program + " " + arguments + " " +
                                (before.empty() ? "</dev/null " : "") + ">out.txt 2>err.txt'";
    const int status = std::system(command.c_str());
    CommandOutcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("out.txt"), dir.read("err.txt")};
    std::filesystem::remove(dir.path() / "out.txt");
    std::filesystem::remove(dir.path() / "err.txt");
    return result;
}

// The names of the files in the test's directory.
inline std::set<std::string> namesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}
