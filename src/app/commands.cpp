#include "app/commands.h"

#include <cstdint>
#include <cstring>

#include "app/commandreport.h"
#include "app/commandvalues.h"
#include "config/configplace.h"
#include "config/loadfile.h"
#include "config/options.h"
#include "config/reader.h"
#include "config/textcompare.h"
#include "config/writer.h"
#include "platform/commandline.h"
#include "platform/errorreport.h"
#include "platform/heap.h"
#include "platform/screen.h"
#include "platform/textfile.h"

namespace {

// What a command holds while it runs: the console's report, on the stack, so that the
// heap holds what the editor's would and a file the editor loads and saves is set here
// too. The lines a message is made into are made where it is told.
struct CommandState {
    ConsoleReport report;
};

// A message as the one line it is told in.
using MessageText = char[ConsoleReport::MESSAGE_BYTES + ConsoleReport::TRIED_BYTES];

// A number as decimal digits, at out (11 bytes).
const char* decimal(uint32_t number, char* out) {
    char digits[11];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (int i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    out[count] = '\0';
    return out;
}

// "pelnocfg: FILE:LINE: " (FILE and LINE where given), then the parts of the message, a
// line end after the last.
void tell(const char* file, uint32_t line, const char* first, const char* second = nullptr, const char* third = nullptr,
          const char* fourth = nullptr, const char* fifth = nullptr, const char* sixth = nullptr) {
    writeStandardError("pelnocfg: ");
    if (file != nullptr) {
        writeStandardError(file);
        if (line != 0) {
            char number[11];
            writeStandardError(":");
            writeStandardError(decimal(line, number));
        }
        writeStandardError(": ");
    }
    for (const char* part : {first, second, third, fourth, fifth, sixth}) {
        if (part != nullptr) {
            writeStandardError(part);
        }
    }
    writeStandardError("\n");
}

// The answer on standard output; a write that fails is told and fails the command.
bool answered(bool written) {
    if (!written) {
        tell(nullptr, 0, "write error: ", standardStreamError());
    }
    return written;
}

// The message the console got, told with the file it is about; the report emptied.
void tellReport(CommandState& state, const char* file) {
    MessageText text;
    uint32_t line = 0;
    messageLine(state.report.message, state.report.messageLength, text, sizeof text, &line);
    if (text[0] != '\0') {
        tell(file, line, text);
    }
    clearReport(state.report);
}

// The file a load opened, or nullptr when it opened none.
const char* fileOpened() {
    return configFileElsewhere != nullptr || configPathIndex < CONFIG_SEARCH_PATH_COUNT ? configFilePath() : nullptr;
}

// The places tried, "tried A, B" at text's end.
void appendTried(const CommandState& state, MessageText& text) {
    std::size_t used = std::strlen(text);
    const char* separator = " (tried ";
    for (std::size_t at = 0; at < state.report.triedLength;) {
        const char* name = state.report.tried + at;
        const std::size_t length = std::strlen(name);
        if (used + std::strlen(separator) + length + 2 < sizeof text) {
            std::memcpy(text + used, separator, std::strlen(separator));
            used += std::strlen(separator);
            std::memcpy(text + used, name, length);
            used += length;
        }
        separator = ", ";
        at += length + 1;
    }
    if (state.report.triedLength > 0) {
        text[used++] = ')';
    }
    text[used] = '\0';
}

// The room the editor's backup takes while it loads, held through a load of the
// commands, which make none: the file read is opened right after it, and the two leave
// one free block when the load ends, as the editor's files do, in which the save's new
// file finds room. nullptr where the backup takes no heap.
void* holdBackupRoom() {
    const std::size_t room = backupHeapBytes();
    const std::size_t bookkeeping = heapBlockBytes(0);
    return room > bookkeeping ? heapAllocate(room - bookkeeping) : nullptr;
}

// Loads the INI file as the editor does, locked, without a backup; nullptr after the
// failure was told. Its load reserve is the editor's: the backup's room the commands hold
// is left out of it.
Configuration* loadTarget(CommandState& state) {
    configPathIndex = CONFIG_SEARCH_PATH_COUNT;  // none opened yet
    clearReport(state.report);
    const std::size_t heldBefore = heapUse().inUse;
    void* backupRoom = holdBackupRoom();
    const std::size_t held = heapUse().inUse - heldBefore;
    bool inUse = false;
    Configuration* configuration = loadConfigurationWithoutBackup(&inUse);
    heapFree(backupRoom);
    if (configuration != nullptr) {
        configuration->loadReserve =
            static_cast<uint32_t>(configuration->loadReserve > held ? configuration->loadReserve - held : 0);
        clearReport(state.report);
        return configuration;
    }
    const char* file = fileOpened();
    if (file == nullptr && (inUse || configFileOperand != nullptr)) {
        file = state.report.lastTried;
    }
    MessageText text;
    uint32_t line = 0;
    messageLine(state.report.message, state.report.messageLength, text, sizeof text, &line);
    if (file == nullptr) {
        appendTried(state, text);
    }
    tell(file, line, text);
    clearReport(state.report);
    return nullptr;
}

// Saves as the editor's Save does; false after the failure was told.
bool save(CommandState& state, const Configuration* configuration) {
    clearReport(state.report);
    if (saveConfiguration(configuration) == 1) {
        clearReport(state.report);
        return true;
    }
    tellReport(state, configFilePath());
    return false;
}

// ---- --check ----

void tellSkipped(SkippedText what, uint32_t line, const char* text, std::size_t length, void* /*context*/) {
    if (what == SKIPPED_COMMENT) {
        tell(configFilePath(), line, "warning: a save drops the comment");
        return;
    }
    char key[ConsoleReport::MESSAGE_BYTES / 4];
    const std::size_t kept = length < sizeof key - 1 ? length : sizeof key - 1;
    std::memcpy(key, text, kept);
    key[kept] = '\0';
    tell(configFilePath(), line, "warning: a save drops the unknown key \"", key, "\"");
}

// What a save keeps but a user may not mean: a name given twice, two buttons on one key.
void warnProfiles(const Configuration& configuration) {
    const char* file = configFilePath();
    for (uint32_t slot = 0; slot < configuration.profileCount; ++slot) {
        const Profile& profile = *configuration.profiles[slot];
        if (findProfile(&configuration, profile.name) != &profile) {
            tell(file, 0, "warning: a second profile named \"", profile.name,
                 "\" (the commands and the editor's search find the first)");
        }
        for (int binding = 0; binding < BINDING_COUNT; ++binding) {
            const int other = bindingWithSameCode(profile, binding);
            if (other > binding) {
                tell(file, 0, "warning: in profile \"", profile.name, "\": two buttons on one key, ",
                     bindingKeyNames[binding], " and ", bindingKeyNames[other]);
                break;
            }
        }
    }
}

int check(CommandState& state) {
    setSkipListener(tellSkipped, nullptr);
    Configuration* configuration = loadTarget(state);
    setSkipListener(nullptr, nullptr);
    if (configuration == nullptr) {
        return EXIT_FAILED;
    }
    warnProfiles(*configuration);
    char count[11];
    const bool written = answered(writeStandardOutput(configFilePath()) && writeStandardOutput(": ") &&
                                  writeStandardOutput(decimal(configuration->profileCount, count)) &&
                                  writeStandardOutput(" profiles, no errors\n"));
    freeConfiguration(configuration);
    return written ? 0 : EXIT_FAILED;
}

// ---- --list and --get ----

int list(CommandState& state) {
    Configuration* configuration = loadTarget(state);
    if (configuration == nullptr) {
        return EXIT_FAILED;
    }
    bool written = true;
    for (uint32_t slot = 0; slot < configuration->profileCount && written; ++slot) {
        written = writeStandardOutput(configuration->profiles[slot]->name) && writeStandardOutput("\n");
    }
    freeConfiguration(configuration);
    return answered(written) ? 0 : EXIT_FAILED;
}

// The profile named, length characters at name; nullptr when there is none.
Profile* profileNamed(const Configuration* configuration, const char* name, std::size_t length) {
    if (length > PROFILE_NAME_MAX) {
        return nullptr;
    }
    char text[PROFILE_NAME_MAX + 1];
    std::memcpy(text, name, length);
    text[length] = '\0';
    return findProfile(configuration, text);
}

int tellNoProfile(const char* name, std::size_t length) {
    char text[PROFILE_NAME_MAX + 2];
    const std::size_t kept = length < PROFILE_NAME_MAX + 1 ? length : PROFILE_NAME_MAX + 1;
    std::memcpy(text, name, kept);
    text[kept] = '\0';
    tell(configFilePath(), 0, "no profile named \"", text, length > kept ? "...\"" : "\"");
    return EXIT_FAILED;
}

int get(CommandState& state, const char* what) {
    Configuration* configuration = loadTarget(state);
    if (configuration == nullptr) {
        return EXIT_FAILED;
    }
    // The whole word names a profile, or PROFILE.KEY: its last '.' parts the two.
    const Profile* profile = profileNamed(configuration, what, std::strlen(what));
    const char* dot = nullptr;
    for (const char* at = what; *at != '\0'; ++at) {
        dot = *at == '.' ? at : dot;
    }
    auto* text = static_cast<char*>(heapAllocate(PROFILE_TEXT_BYTES));
    int status = 0;
    std::size_t length = 0;
    if (text == nullptr) {
        tell(nullptr, 0, "Error: Out of Memory!");
        status = EXIT_FAILED;
    } else if (profile != nullptr) {
        length = composeProfileText(*profile, text);
    } else if (dot == nullptr ||
               (profile = profileNamed(configuration, what, static_cast<std::size_t>(dot - what))) == nullptr) {
        status = tellNoProfile(what, dot == nullptr ? std::strlen(what) : static_cast<std::size_t>(dot - what));
    } else {
        const int option = optionNamed(dot + 1, std::strlen(dot + 1));
        if (option < 0) {
            tell(nullptr, 0, "unknown key \"", dot + 1, "\"; see 'pelnocfg --help'");
            status = EXIT_USAGE;
        } else {
            length = composeOptionLine(*profile, static_cast<std::size_t>(option), text);
            if (length == 0) {
                tell(configFilePath(), 0, profileOptions[option].key, " is not set in ", profile->name);
                status = EXIT_FAILED;
            }
        }
    }
    if (status == 0 && !answered(writeStandardBytes(text, length))) {
        status = EXIT_FAILED;
    }
    heapFree(text);
    freeConfiguration(configuration);
    return status;
}

// ---- --set ----

void apply(Profile& profile, const Setting& setting) {
    const ProfileOption& option = profileOptions[setting.option];
    if (option.kind == OPTION_SCAN_CODE) {
        if (setting.remove) {
            profile.keyMask = static_cast<uint16_t>(profile.keyMask & ~option.presenceBit);
        } else {
            setBinding(profile, option.binding, setting.value);
        }
        return;
    }
    profile.*option.value = static_cast<uint8_t>(setting.remove ? 0 : setting.value);
    if (option.presenceMask != nullptr) {
        const auto mask = static_cast<uint16_t>(profile.*option.presenceMask);
        profile.*option.presenceMask =
            static_cast<uint16_t>(setting.remove ? mask & ~option.presenceBit : mask | option.presenceBit);
    }
}

// Every --set read, a wrong one told (exit 2) before any file is opened.
int readSettings(const CommandLine& commandLine) {
    int index = 0;
    for (const char* word = nextSetting(commandLine, &index); word != nullptr;
         word = nextSetting(commandLine, &index)) {
        Setting setting{};
        const char* bad = nullptr;
        std::size_t badLength = 0;
        const SettingError error = readSetting(word, &setting, &bad, &badLength);
        if (error == SETTING_OK) {
            continue;
        }
        char part[ConsoleReport::MESSAGE_BYTES / 4];
        const std::size_t kept = badLength < sizeof part - 1 ? badLength : sizeof part - 1;
        std::memcpy(part, bad, kept);
        part[kept] = '\0';
        if (error == SETTING_NO_KEY) {
            tell(nullptr, 0, "'", part, "' is not PROFILE.KEY=VALUE; see 'pelnocfg --help'");
        } else if (error == SETTING_BAD_KEY) {
            tell(nullptr, 0, "unknown key \"", part, "\"; see 'pelnocfg --help'");
        } else {
            tell(nullptr, 0, "wrong value \"", part, "\" for ", profileOptions[setting.option].key);
        }
        return EXIT_USAGE;
    }
    return 0;
}

int set(CommandState& state, const CommandLine& commandLine) {
    const int wrongSetting = readSettings(commandLine);
    if (wrongSetting != 0) {
        return wrongSetting;
    }
    Configuration* configuration = loadTarget(state);
    if (configuration == nullptr) {
        return EXIT_FAILED;
    }
    int status = 0;
    int index = 0;
    for (const char* word = nextSetting(commandLine, &index); word != nullptr && status == 0;
         word = nextSetting(commandLine, &index)) {
        Setting setting{};
        const char* bad = nullptr;
        std::size_t badLength = 0;
        readSetting(word, &setting, &bad, &badLength);
        if (setting.everyProfile) {
            for (uint32_t slot = 0; slot < configuration->profileCount; ++slot) {
                apply(*configuration->profiles[slot], setting);
            }
            continue;
        }
        Profile* profile = profileNamed(configuration, setting.profile, setting.profileLength);
        if (profile == nullptr) {
            status = tellNoProfile(setting.profile, setting.profileLength);
        } else {
            apply(*profile, setting);
        }
    }
    if (status == 0 && !save(state, configuration)) {
        status = EXIT_FAILED;
    }
    freeConfiguration(configuration);
    return status;
}

// ---- --import ----

// Reads the profiles of SOURCE; nullptr after the failure was told.
Configuration* readSource(CommandState& state, const char* source) {
    const bool standardInput = std::strcmp(source, "-") == 0;
    const char* shown = standardInput ? "(standard input)" : source;
    TextFile* file = standardInput ? openStandardInput() : openTextFile(source, "r");
    if (file == nullptr) {
        reportError("Cannot open");
        MessageText text;
        uint32_t line = 0;
        messageLine(state.report.message, state.report.messageLength, text, sizeof text, &line);
        clearReport(state.report);
        tell(shown, 0, text);
        return nullptr;
    }
    clearReport(state.report);
    LinesRead read{};
    Configuration* profiles = readConfiguration(file, nullptr, &read, true);
    const bool readError = textFileError(file);
    closeTextFile(file);
    if (profiles != nullptr && readError) {
        reportError(READ_ERROR_HEAD);
        freeConfiguration(profiles);
        profiles = nullptr;
    }
    if (profiles == nullptr) {
        tellReport(state, shown);
        return nullptr;
    }
    if (profiles->profileCount == 0) {
        tell(shown, 0, "no profile to import");
        freeConfiguration(profiles);
        return nullptr;
    }
    return profiles;
}

// What became of a source's profile: the slot of the target's profile it went to, and
// ADDED when that profile was made for it (else it replaced one).
using Merged = uint32_t;
constexpr Merged ADDED = 0x10000;

// The source's profiles put into the configuration, each in place of the one of its name
// or after the last, and what became of each at merged; false when a new one finds no
// memory.
bool merge(Configuration* configuration, const Configuration& source, Merged* merged) {
    for (uint32_t slot = 0; slot < source.profileCount; ++slot) {
        const Profile& from = *source.profiles[slot];
        Profile* into = findProfile(configuration, from.name);
        Merged outcome = 0;
        if (into == nullptr) {
            into = addProfile(configuration);
            if (into == nullptr) {
                return false;
            }
            outcome = ADDED | (configuration->profileCount - 1U);
        } else {
            while (configuration->profiles[outcome] != into) {
                ++outcome;
            }
        }
        *into = from;
        setProfileName(configuration, into, from.name);
        merged[slot] = outcome;
    }
    return true;
}

// The source's profiles (count of them) merged into the loaded configuration and saved,
// and what became of each said; the exit status. The source is freed once merged, before
// the save needs room.
int importInto(CommandState& state, Configuration* configuration, Configuration*& source, Merged* merged) {
    const uint32_t count = source->profileCount;
    const bool fits = merge(configuration, *source, merged);
    freeConfiguration(source);
    source = nullptr;
    if (!fits) {
        tell(configFilePath(), 0, "Error: Out of Memory!");
        return EXIT_FAILED;
    }
    if (!loadWouldFit(configuration, configuration->profileCount)) {
        char number[11];
        tell(configFilePath(), 0, decimal(configuration->profileCount, number),
             " profiles are more than the DOS program can load; nothing imported");
        return EXIT_FAILED;
    }
    if (!save(state, configuration)) {
        return EXIT_FAILED;
    }
    bool written = true;
    for (uint32_t slot = 0; slot < count && written; ++slot) {
        const Profile& profile = *configuration->profiles[merged[slot] & (ADDED - 1)];
        written = writeStandardOutput((merged[slot] & ADDED) != 0 ? "added " : "replaced ") &&
                  writeStandardOutput(profile.name) && writeStandardOutput("\n");
    }
    return answered(written) ? 0 : EXIT_FAILED;
}

// The source is read after the load, so that the load holds what the editor's would: it
// and its block list take the room the load's files left, which is one free block again
// for the save's new file once the source is freed.
int import(CommandState& state, const char* source) {
    Configuration* configuration = loadTarget(state);
    if (configuration == nullptr) {
        return EXIT_FAILED;
    }
    Configuration* profiles = readSource(state, source);
    auto* merged =
        profiles == nullptr ? nullptr : static_cast<Merged*>(heapAllocate(sizeof(Merged) * profiles->profileCount));
    int status = EXIT_FAILED;
    if (merged != nullptr) {
        status = importInto(state, configuration, profiles, merged);
    } else if (profiles != nullptr) {
        tell(configFilePath(), 0, "Error: Out of Memory!");
    }
    heapFree(merged);
    freeConfiguration(configuration);
    freeConfiguration(profiles);
    return status;
}

int run(CommandState& state, const CommandLine& commandLine) {
    switch (commandLine.action) {
        case COMMAND_CHECK:
            return check(state);
        case COMMAND_LIST:
            return list(state);
        case COMMAND_GET:
            return get(state, commandLine.argument);
        case COMMAND_SET:
            return set(state, commandLine);
        default:
            return import(state, commandLine.argument);
    }
}

}  // namespace

int runCommand(const CommandLine& commandLine) {
    CommandState state{};
    clearReport(state.report);
    configFileOperand = commandLine.file;
    // The reader's and the writer's texts come here, not to a screen; the console model
    // they are drawn on is never shown.
    keepReportsOnConsole(true);
    setConsoleTranscript(takeConsoleText, &state.report);
    const int status = run(state, commandLine);
    setConsoleTranscript(nullptr, nullptr);
    keepReportsOnConsole(false);
    releaseFileLock();
    return status;
}
