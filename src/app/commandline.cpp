#include "app/commandline.h"

#include <cstring>

#include "platform/commandline.h"
#include "platform/common/showntext.h"

#ifndef PELNOCFG_VERSION
#error "the build defines PELNOCFG_VERSION from the project's version"
#endif

namespace {

enum OptionMeaning { OPTION_WIN32, OPTION_HELP, OPTION_VERSION, OPTION_END };

struct Option {
    const char* word;
    OptionMeaning meaning;
    bool slashOnly;  // only where options are written with a slash
};

constexpr Option options[] = {
    {"-win32", OPTION_WIN32, false},      {"--help", OPTION_HELP, false}, {"/?", OPTION_HELP, true},
    {"--version", OPTION_VERSION, false}, {"--", OPTION_END, false},
};

constexpr const char* USAGE =
    "Usage: pelnocfg [-win32] [FILE]\n"
    "Edits the profiles of Pelno's INI file on a full screen.\n"
    "\n"
    "  FILE       the INI file to edit; without it, C:\\data\\pelno\\pelno.ini,\n"
    "             then pelno.ini in the current directory, then (on a PC) the\n"
    "             device's card: DATA\\PELNO\\PELNO.INI on a mounted medium\n"
    "  -win32     Win32 compatibility mode for the capture of key bindings\n"
    "  --help     this text (also /? on DOS and Windows)\n"
    "  --version  the program's name and version\n"
    "\n"
    "The backup, pelnocfg.tmp, is written in the current directory.\n";

const Option* findOption(const char* word, bool slashOptions) {
    for (const Option& option : options) {
        if ((slashOptions || !option.slashOnly) && std::strcmp(word, option.word) == 0) {
            return &option;
        }
    }
    return nullptr;
}

bool looksLikeOption(const char* word, bool slashOptions) { return word[0] == '-' || (slashOptions && word[0] == '/'); }

}  // namespace

CommandLine parseCommandLine(int argc, char** argv, bool slashOptions) {
    CommandLine line{COMMAND_EDIT, false, nullptr, nullptr};
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const char* word = argv[index];
        if (!optionsEnded && looksLikeOption(word, slashOptions)) {
            const Option* option = findOption(word, slashOptions);
            if (option == nullptr) {
                line.action = COMMAND_UNKNOWN_OPTION;
                line.word = word;
                return line;
            }
            switch (option->meaning) {
                case OPTION_WIN32:
                    line.win32 = true;
                    break;
                case OPTION_HELP:
                    help = true;
                    break;
                case OPTION_VERSION:
                    version = true;
                    break;
                case OPTION_END:
                    optionsEnded = true;
                    break;
            }
            continue;
        }
        if (line.file != nullptr) {
            line.action = COMMAND_SECOND_FILE;
            line.word = word;
            return line;
        }
        line.file = word;
    }
    if (help) {
        line.action = COMMAND_HELP;
    } else if (version) {
        line.action = COMMAND_VERSION;
    }
    return line;
}

int answerCommandLine(const CommandLine& commandLine) {
    switch (commandLine.action) {
        case COMMAND_EDIT:
            return 0;
        case COMMAND_HELP:
            writeStandardOutput(USAGE);
            return 0;
        case COMMAND_VERSION:
            writeStandardOutput("pelnocfg " PELNOCFG_VERSION
                                "\n"
                                "Copyright (c) 2026 the pelnocfg authors\n"
                                "License: MIT <https://opensource.org/licenses/MIT>\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n");
            return 0;
        case COMMAND_UNKNOWN_OPTION:
            writeStandardError("pelnocfg: unknown option '");
            writeShownText(commandLine.word, writeStandardError);
            writeStandardError("'; see 'pelnocfg --help'\n");
            return EXIT_USAGE;
        case COMMAND_SECOND_FILE:
            writeStandardError("pelnocfg: more than one FILE ('");
            writeShownText(commandLine.word, writeStandardError);
            writeStandardError("'); see 'pelnocfg --help'\n");
            return EXIT_USAGE;
    }
    return EXIT_USAGE;
}
