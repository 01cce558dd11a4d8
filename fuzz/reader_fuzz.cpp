// Arbitrary bytes as pelno.ini, read through the real text-mode files with the backup
// written, in the current directory. The same bytes with CR LF for every line feed
// alone must read the same, copy the same lines to the backup and store the same; and
// so must the same lines with a blank before each (where the line stays short enough),
// which no line judged where it stands in the block has: those are all judged by
// splitting them, and print and store what the lines judged in place do. A file that loads is saved and loaded again:
// the writer's form must read back to the same configuration. (Not for input with NUL bytes: a NUL ends a name or value
// early, after the trimming of trailing blanks, so a blank before it may be kept once and trimmed on the next reading.)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/textcompare.h"
#include "config/writer.h"
#include "platform/screen.h"
#include "support/backup_text.h"
#include "support/option_rows.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void checkInvariants(const Configuration& configuration) {
    check(configuration.profileCount <= configuration.profileCapacity);
    check(configuration.profileCapacity % PROFILE_GROWTH == 0);
    check(std::strlen(configuration.logFile) <= LOG_FILE_MAX);
    bool haveDefault = false;
    for (int i = 0; i < configuration.profileCount; ++i) {
        const Profile& profile = *configuration.profiles[i];
        check(std::strlen(profile.name) <= PROFILE_NAME_MAX);
        check(withinTable(profile));
        haveDefault = haveDefault || compareNoCase(profile.name, DEFAULT_PROFILE_NAME) == 0;
        // The lookup finds the first profile of each name.
        int first = 0;
        while (std::strcmp(configuration.profiles[first]->name, profile.name) != 0) {
            ++first;
        }
        check(findProfile(&configuration, profile.name) == configuration.profiles[first]);
    }
    check(haveDefault);
}

void writeIni(std::string_view bytes) {
    std::FILE* ini = std::fopen("pelno.ini", "wb");
    check(ini != nullptr);
    check(std::fwrite(bytes.data(), 1, bytes.size(), ini) == bytes.size());
    check(std::fclose(ini) == 0);
}

// What a load prints, the backup it leaves and the configuration it makes.
struct Reading {
    std::string console;
    std::string backup;
    Configuration* configuration;
};

Reading readIni(std::string_view bytes) {
    writeIni(bytes);
    resetScreen();
    Reading reading{};
    setConsoleTranscript([](const char* text, std::size_t length,
                            void* context) { static_cast<std::string*>(context)->append(text, length); },
                         &reading.console);
    reading.configuration = loadConfiguration();
    setConsoleTranscript(nullptr, nullptr);
    reading.backup = fileBytes(BACKUP_FILE_NAME);
    return reading;
}

// Each line that a blank leaves short enough for a read, with a blank before it. A byte
// order mark at the start stays first, where the reader passes over it.
std::string withLeadingBlanks(std::string_view input) {
    constexpr std::size_t LONGEST_LINE = 78;  // the most characters a line holds before its line feed
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    std::string blanked;
    std::size_t first = 0;
    if (input.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        blanked = BYTE_ORDER_MARK;
        first = BYTE_ORDER_MARK.size();
    }
    for (std::size_t start = first; start < input.size();) {
        const std::size_t lineFeed = input.find('\n', start);
        const std::size_t end = lineFeed == std::string_view::npos ? input.size() : lineFeed + 1;
        const std::string_view line = input.substr(start, end - start);
        const auto carriageReturns = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\r'));
        const std::size_t characters = line.size() - carriageReturns - (lineFeed == std::string_view::npos ? 0 : 1);
        if (characters < LONGEST_LINE) {
            blanked += ' ';
        }
        blanked += line;
        start = end;
    }
    return blanked;
}

void checkSameStored(const Reading& a, const Reading& b) {
    check(a.console == b.console);
    check((a.configuration == nullptr) == (b.configuration == nullptr));
    if (a.configuration == nullptr) {
        return;
    }
    check(std::strcmp(a.configuration->logFile, b.configuration->logFile) == 0);
    check(a.configuration->profileCount == b.configuration->profileCount);
    for (int i = 0; i < a.configuration->profileCount; ++i) {
        check(sameMeaning(*a.configuration->profiles[i], *b.configuration->profiles[i]));
    }
}

void checkSameReading(const Reading& a, const Reading& b) {
    check(a.backup == b.backup);
    checkSameStored(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Reading converted = readIni(withCarriageReturns(input));
    const Reading original = readIni(input);
    checkSameReading(original, converted);
    freeConfiguration(converted.configuration);
    const Reading blanked = readIni(withLeadingBlanks(input));
    checkSameStored(original, blanked);
    freeConfiguration(blanked.configuration);
    Configuration* configuration = original.configuration;
    const std::string& backup = original.backup;
    const std::string whole = backupOf(std::string_view(reinterpret_cast<const char*>(data), size));
    // The backup holds the lines read up to the point where the reading stopped.
    check(whole.compare(0, backup.size(), backup) == 0);
    if (configuration != nullptr) {
        check(backup == whole);
        checkInvariants(*configuration);
        const bool hasNul = std::memchr(data, 0, size) != nullptr;
        if (!hasNul && std::strchr(configuration->logFile, ';') == nullptr) {
            check(saveConfiguration(configuration) == 1);
            const std::string written = fileBytes("pelno.ini");
            Configuration* again = loadConfiguration();
            check(again != nullptr);
            check(std::strcmp(again->logFile, configuration->logFile) == 0);
            check(again->profileCount == configuration->profileCount);
            for (int i = 0; i < configuration->profileCount; ++i) {
                check(sameMeaning(*configuration->profiles[i], *again->profiles[i]));
            }
            // The written form is a fixed point.
            check(saveConfiguration(again) == 1);
            check(fileBytes("pelno.ini") == written);
            freeConfiguration(again);
        }
    }
    freeConfiguration(configuration);
    std::remove(BACKUP_FILE_NAME);
    return 0;
}
