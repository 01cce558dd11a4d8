// The reader takes every option of the option table as the table describes it: each
// word it reads, a key and a word in any letter case, a scan code of two or four digits,
// and it refuses the words it does not read. Lines end in LF or, as the editor writes
// them, in CR LF: the reader judges the two on different paths.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/options.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "support/option_rows.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

namespace {

using ConfigurationPtr = std::unique_ptr<Configuration, decltype(&freeConfiguration)>;

struct Loaded {
    ConfigurationPtr configuration{nullptr, freeConfiguration};
    std::string console;
};

// Reads a file of one profile, "default", holding the line.
Loaded loadLine(const std::string& line, const char* lineEnd) {
    TempDir dir;
    dir.write("pelno.ini", std::string("[Pelno]") + lineEnd + "[default]" + lineEnd + line + lineEnd);
    resetScreen();
    Loaded loaded;
    setTestTranscript(&loaded.console);
    loaded.configuration.reset(loadConfiguration());
    setTestTranscript(nullptr);
    releaseFileLock();
    return loaded;
}

std::string inCase(const char* text, int (*change)(int)) {
    std::string changed(text);
    for (char& c : changed) {
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    }
    return changed;
}

// A text as it is spelled, in small letters and in capitals.
std::vector<std::string> spellings(const char* text) {
    return {text, inCase(text, [](int c) { return std::tolower(c); }),
            inCase(text, [](int c) { return std::toupper(c); })};
}

struct Accepted {
    std::string value;  // as the table spells it
    unsigned stored;
};

// What an option's line may hold and what the option then holds.
std::vector<Accepted> acceptedValues(const ProfileOption& option) {
    if (option.kind == OPTION_SCAN_CODE) {
        return {{"1E", 0x1E}, {"e048", 0xE048}, {"0", 0}};
    }
    std::vector<Accepted> values;
    for (int word = option.firstWord; word <= option.lastWord; ++word) {
        values.push_back({option.words[word], word > option.highestValue ? option.synonymValue : unsigned(word)});
    }
    return values;
}

// Values no option's line may hold, and the words of the option's table it does not read.
std::vector<std::string> refusedValues(const ProfileOption& option) {
    if (option.kind == OPTION_SCAN_CODE) {
        return {"x", "1G", "E0480"};
    }
    std::vector<std::string> values = {"", "x"};
    {
        for (int word = 0; word < option.firstWord; ++word) {
            values.emplace_back(option.words[word]);
        }
        values.push_back(std::string(option.words[option.firstWord]) + "x");
    }
    return values;
}

constexpr const char* lineEnds[] = {"\n", "\r\n"};

TEST(ReaderOptions, EveryOptionStoresEachValueItReadsInAnyLetterCase) {
    for (const ProfileOption& option : profileOptions) {
        for (const Accepted& value : acceptedValues(option)) {
            const std::vector<std::string> keys = spellings(option.key);
            const std::vector<std::string> values = spellings(value.value.c_str());
            for (std::size_t spelling = 0; spelling < keys.size(); ++spelling) {
                for (const char* lineEnd : lineEnds) {
                    const std::string line = keys[spelling] + "=" + values[spelling];
                    SCOPED_TRACE(line + (lineEnd[0] == '\r' ? " (CR LF)" : " (LF)"));
                    const Loaded loaded = loadLine(line, lineEnd);
                    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
                    const Profile& profile = *loaded.configuration->profiles[0];
                    // The option alone is set, to the value.
                    const bool absentAtZero = option.presenceMask == nullptr && value.stored == 0;
                    EXPECT_EQ(describeProfile(profile), absentAtZero ? "[default]"
                                                                     : "[default] " + std::string(option.key) + "=" +
                                                                           std::to_string(value.stored));
                    EXPECT_TRUE(withinTable(profile));
                }
            }
        }
    }
}

TEST(ReaderOptions, EveryOptionRefusesValuesItDoesNotRead) {
    for (const ProfileOption& option : profileOptions) {
        for (const std::string& value : refusedValues(option)) {
            for (const char* lineEnd : lineEnds) {
                const std::string line = std::string(option.key) + "=" + value;
                SCOPED_TRACE(line + (lineEnd[0] == '\r' ? " (CR LF)" : " (LF)"));
                const Loaded loaded = loadLine(line, lineEnd);
                EXPECT_EQ(loaded.configuration, nullptr);
                const std::string said =
                    option.kind == OPTION_WORD ? "Unknown Value \"" + value + "\"!" : "Hexandezimal Value expected";
                EXPECT_NE(loaded.console.find(said), std::string::npos) << loaded.console;
            }
        }
    }
}

}  // namespace
