// The reader run in the current directory as the reader tests run it: what it prints
// (the search, the parse and the outcome) and the configuration it answers.
#pragma once

#include <memory>
#include <string>

#include "config/configuration.h"

inline const std::string SEARCH =
    "\r\nOpening Config File\r\nTrying C:\\data\\pelno\\pelno.ini...\r\nTrying pelno.ini...";
inline const std::string PARSING = "OK!\r\nParsing File...";
inline const std::string READ_HEAD = "\r\n\r\nError reading Config File:\r\n";
inline const std::string OUT_OF_MEMORY = "\r\n\r\nError: Out of Memory!\r\n\r\n";
inline const std::string WARNING = "Warning: Ignored unknown Options.\r\n";
inline constexpr const char* INI = "pelno.ini";

using ConfigurationPtr = std::unique_ptr<Configuration, void (*)(Configuration*)>;

struct Loaded {
    ConfigurationPtr configuration{nullptr, freeConfiguration};
    std::string console;  // everything printed, line ends included
};

// Runs the reader in the current directory, capturing what it prints, and releases the
// lock it takes. Every path must close both files: where the system can count a
// process's open files, one left open fails the test.
Loaded load();
