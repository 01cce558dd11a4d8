#include "app/commandline.h"

#include <cstring>

#include "platform/commandline.h"
#include "platform/common/showntext.h"

#ifndef PELNOCFG_VERSION
#error "the build defines PELNOCFG_VERSION from the project's version"
#endif

namespace {

enum OptionMeaning {
    OPTION_WIN32,
    OPTION_HELP,
    OPTION_VERSION,
    OPTION_END,
    OPTION_CHECK,
    OPTION_LIST,
    OPTION_GET,
    OPTION_SET,
    OPTION_IMPORT,
};

struct Option {
    const char* word;
    OptionMeaning meaning;
    bool slashOnly;      // only where options are written with a slash
    bool takesArgument;  // "--word=VALUE", or "--word VALUE"
};

constexpr Option options[] = {
    {"-win32", OPTION_WIN32, false, false}, {"--help", OPTION_HELP, false, false},
    {"/?", OPTION_HELP, true, false},       {"--version", OPTION_VERSION, false, false},
    {"--", OPTION_END, false, false},       {"--check", OPTION_CHECK, false, false},
    {"--list", OPTION_LIST, false, false},  {"--get", OPTION_GET, false, true},
    {"--set", OPTION_SET, false, true},     {"--import", OPTION_IMPORT, false, true},
};

// The help: the usage, then the places of this build, then the commands.
constexpr const char* USAGE_HEAD =
    "Usage: pelnocfg [-win32] [FILE]\n"
    "       pelnocfg --check [FILE]\n"
    "       pelnocfg --list [FILE]\n"
    "       pelnocfg --get=PROFILE[.KEY] [FILE]\n"
    "       pelnocfg --set=PROFILE.KEY=VALUE... [FILE]\n"
    "       pelnocfg --import=SOURCE [FILE]\n"
    "Edits the profiles of Pelno's INI file on a full screen; with a command, reads\n"
    "or changes the file from a script, with no screen.\n"
    "\n"
    "  FILE       the INI file; without it, the first found of\n";

constexpr const char* USAGE_COMMANDS =
    "  -win32     Win32 compatibility mode for the capture of key bindings\n"
    "\n"
    "  --check    read FILE and say \"FILE: N profiles, no errors\", or the error\n"
    "             and its line; warnings for what a save would not keep\n"
    "               pelnocfg --check pelno.ini\n"
    "  --list     the profiles' names, one a line, in the file's order\n"
    "               pelnocfg --list\n"
    "  --get=PROFILE\n"
    "             the profile as a save writes it, CR LF line ends on every system\n"
    "               pelnocfg --get=shooter >shooter.ini\n"
    "  --get=PROFILE.KEY\n"
    "             its one line KEY=VALUE, as a save writes it (CR LF); a key the\n"
    "             profile does not set: exit 1\n"
    "               pelnocfg --get=default.KEY_A          prints KEY_A=1E\n"
    "  --set=PROFILE.KEY=VALUE\n"
    "             set a value, then save; repeat it for more: all are made or\n"
    "             none. PROFILE * is every profile; KEY is a key of a profile\n"
    "             (KEY_A, ScreenScale, TPMTap, ...), in any letter case; VALUE a\n"
    "             scan code in hexadecimal (1E, E048) or a key's name (A, Space,\n"
    "             Up; a name wins, so 0A is the code) for a binding, the word of\n"
    "             any other key (Zoom, 30FPS, TRUE, KEY_L); empty takes it out\n"
    "               pelnocfg --set=default.KEY_A=Space --set=*.TPMTap=TRUE\n"
    "  --import=SOURCE\n"
    "             add the profiles of SOURCE (- is standard input), each in place\n"
    "             of the profile of its name; says \"added NAME\" or \"replaced NAME\"\n"
    "               pelnocfg --get=shooter a.ini | pelnocfg --import=- b.ini\n";

constexpr const char* USAGE_TAIL =
    "  --help     this text\n"
    "  --version  the program's name and version\n"
    "\n"
    "Exit status: 0 done; 1 the file could not be read or written, no such\n"
    "profile or key, or another pelnocfg is editing the file; 2 a wrong option,\n"
    "key or value.\n"
    "The editor's backup, pelnocfg.tmp, is written in the current directory; the\n"
    "commands make none.\n";

const Option* findOption(const char* word, bool slashOptions, const char** value) {
    *value = nullptr;
    for (const Option& option : options) {
        if (!slashOptions && option.slashOnly) {
            continue;
        }
        const std::size_t length = std::strlen(option.word);
        if (std::strlen(word) < length || std::memcmp(word, option.word, length) != 0) {
            continue;
        }
        if (word[length] == '\0') {
            return &option;
        }
        if (option.takesArgument && word[length] == '=') {
            *value = word + length + 1;
            return &option;
        }
    }
    return nullptr;
}

// Without slashOptions "/tmp/a.ini" is a file. A lone "-" counts as an option and, having no row,
// is reported as unknown; an empty word is taken as a file.
bool looksLikeOption(const char* word, bool slashOptions) { return word[0] == '-' || (slashOptions && word[0] == '/'); }

CommandAction commandOf(OptionMeaning meaning) {
    switch (meaning) {
        case OPTION_CHECK:
            return COMMAND_CHECK;
        case OPTION_LIST:
            return COMMAND_LIST;
        case OPTION_GET:
            return COMMAND_GET;
        case OPTION_SET:
            return COMMAND_SET;
        default:
            return COMMAND_IMPORT;
    }
}

// The word's option's value: after its '=', or the next word. nullptr when there is none.
const char* valueOf(const char* given, int argc, char** argv, int* index) {
    if (given != nullptr) {
        return given;
    }
    if (*index + 1 >= argc) {
        return nullptr;
    }
    ++*index;
    return argv[*index];
}

CommandLine wrong(CommandLine line, CommandAction action, const char* word) {
    line.action = action;
    line.word = word;
    return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv, bool slashOptions) {
    CommandLine line{COMMAND_EDIT, false, nullptr, nullptr, nullptr, 0, argc, argv};
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    CommandAction command = COMMAND_EDIT;
    for (int index = 1; index < argc; ++index) {
        const char* word = argv[index];
        if (!optionsEnded && looksLikeOption(word, slashOptions)) {
            const char* value = nullptr;
            const Option* option = findOption(word, slashOptions, &value);
            if (option == nullptr) {
                return wrong(line, COMMAND_UNKNOWN_OPTION, word);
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
                default: {
                    const CommandAction action = commandOf(option->meaning);
                    if (command != COMMAND_EDIT && !(command == COMMAND_SET && action == COMMAND_SET)) {
                        return wrong(line, COMMAND_TWO_COMMANDS, word);
                    }
                    command = action;
                    if (option->takesArgument) {
                        value = valueOf(value, argc, argv, &index);
                        if (value == nullptr || value[0] == '\0') {
                            return wrong(line, COMMAND_NO_ARGUMENT, word);
                        }
                        line.argument = value;
                        line.setCount += action == COMMAND_SET ? 1 : 0;
                    }
                    break;
                }
            }
            continue;
        }
        if (line.file != nullptr) {
            return wrong(line, COMMAND_SECOND_FILE, word);
        }
        line.file = word;
    }
    if (help) {
        line.action = COMMAND_HELP;
    } else if (version) {
        line.action = COMMAND_VERSION;
    } else {
        line.action = command;
    }
    return line;
}

const char* nextSetting(const CommandLine& commandLine, int* index) {
    for (int at = *index + 1; at < commandLine.argc; ++at) {
        const char* word = commandLine.argv[at];
        if (std::strcmp(word, "--") == 0) {
            break;
        }
        if (std::strlen(word) >= 6 && std::memcmp(word, "--set=", 6) == 0) {
            *index = at;
            return word + 6;
        }
        if (std::strcmp(word, "--set") == 0 && at + 1 < commandLine.argc) {
            *index = at + 1;
            return commandLine.argv[at + 1];
        }
        // The value of an option given as the next word is no option of its own.
        if (std::strcmp(word, "--get") == 0 || std::strcmp(word, "--import") == 0) {
            ++at;
        }
    }
    return nullptr;
}

namespace {

// The answer on standard output; a write that fails is told, GNU style, and exit 1.
int answer(bool written) {
    if (written) {
        return 0;
    }
    writeStandardError("pelnocfg: write error: ");
    writeStandardError(standardStreamError());
    writeStandardError("\n");
    return 1;
}

int wrongWord(const char* before, const char* word, const char* after) {
    writeStandardError(before);
    writeShownText(word, writeStandardError);
    writeStandardError(after);
    return EXIT_USAGE;
}

}  // namespace

int answerCommandLine(const CommandLine& commandLine) {
    switch (commandLine.action) {
        case COMMAND_EDIT:
        case COMMAND_CHECK:
        case COMMAND_LIST:
        case COMMAND_GET:
        case COMMAND_SET:
        case COMMAND_IMPORT:
            return 0;
        case COMMAND_HELP:
            return answer(writeStandardOutput(USAGE_HEAD) && writeStandardOutput(HELP_PLACES) &&
                          writeStandardOutput(USAGE_COMMANDS) && writeStandardOutput(USAGE_TAIL) &&
                          (!SLASH_OPTIONS || writeStandardOutput("  /?         this text\n")) &&
                          writeStandardOutput(HELP_MANUAL));
        case COMMAND_VERSION:
            return answer(writeStandardOutput("pelnocfg " PELNOCFG_VERSION "\n"
                                              "Copyright (c) 2026 the pelnocfg authors\n"
                                              "License: MIT <https://opensource.org/licenses/MIT>\n"
                                              "This is free software: you are free to change and redistribute it.\n"
                                              "There is NO WARRANTY, to the extent permitted by law.\n"));
        case COMMAND_UNKNOWN_OPTION:
            return wrongWord("pelnocfg: unknown option '", commandLine.word, "'; see 'pelnocfg --help'\n");
        case COMMAND_SECOND_FILE:
            return wrongWord("pelnocfg: more than one FILE ('", commandLine.word, "'); see 'pelnocfg --help'\n");
        case COMMAND_NO_ARGUMENT:
            return wrongWord("pelnocfg: option '", commandLine.word, "' needs a value; see 'pelnocfg --help'\n");
        case COMMAND_TWO_COMMANDS:
            return wrongWord("pelnocfg: '", commandLine.word,
                             "' is a second command; give one at a time (see 'pelnocfg --help')\n");
    }
    return EXIT_USAGE;
}
