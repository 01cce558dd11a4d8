// The writer and the reader agree: what is written reads back as the same
// configuration, and reading a file and writing it again normalises it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/options.h"
#include "config/writer.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "support/option_rows.h"
#include "support/temp_dir.h"

namespace {

using ConfigurationPtr = std::unique_ptr<Configuration, decltype(&freeConfiguration)>;

constexpr const char* INI_FILE = "pelno.ini";  // configSearchPaths[1], in the test's directory

ConfigurationPtr load() {
    resetScreen();
    return ConfigurationPtr(loadConfiguration(), &freeConfiguration);
}

std::string save(const Configuration& configuration, const TempDir& dir) {
    resetScreen();
    EXPECT_EQ(saveConfiguration(&configuration), 1);
    return dir.read(INI_FILE);
}

class WriterRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        configPathIndex = 1;
        dir.write(INI_FILE, "");  // the writer replaces a file that is there
    }
    // The lock of a load goes with the test's directory: the next test's save is of
    // another file.
    void TearDown() override { releaseFileLock(); }
    TempDir dir;
};

TEST_F(WriterRoundTrip, ReadingAndWritingNormalisesTheFile) {
    for (const char* name : {"lines", "values", "sections"}) {
        SCOPED_TRACE(name);
        const std::string base = std::string("writer/") + name;
        dir.write(INI_FILE, readFixture(base + ".ini"));
        ConfigurationPtr configuration = load();
        ASSERT_NE(configuration, nullptr) << screenRowText(3);
        EXPECT_EQ(save(*configuration, dir), readFixture(base + ".expected"));
    }
}

// A ';' in LogFile starts a comment when the file is read again, so each reading cuts
// the value at its last ';'.
TEST_F(WriterRoundTrip, LogFileIsCutAtItsLastSemicolonOnEachReading) {
    dir.write(INI_FILE, "[Pelno]\nLogFile=a;b;c ; comment\n[default]\n");
    const char* readings[] = {"a;b;c", "a;b", "a"};
    for (const char* expected : readings) {
        ConfigurationPtr configuration = load();
        ASSERT_NE(configuration, nullptr);
        EXPECT_STREQ(configuration->logFile, expected);
        save(*configuration, dir);
    }
}

// Random configurations of the kind the reader and the editor make, from a fixed seed.
class ConfigurationGenerator {
public:
    explicit ConfigurationGenerator(uint32_t seed) : random_(seed) {}

    ConfigurationPtr next() {
        ConfigurationPtr configuration(newConfiguration(), &freeConfiguration);
        // LogFile as the reader leaves it: no ';', no blank or tab at its end, and short
        // enough that "LogFile=" and it make a line the reader takes (78 characters).
        const unsigned logLength = below(71);
        for (unsigned i = 0; i < logLength; ++i) {
            configuration->logFile[i] = pick(" !\"#$%&'()*+,-./0123456789:<=>?@ABCXYZ[\\]^_`abcxyz{|}~\t");
        }
        for (int i = static_cast<int>(logLength) - 1;
             i >= 0 && (configuration->logFile[i] == ' ' || configuration->logFile[i] == '\t'); --i) {
            configuration->logFile[i] = '\0';
        }
        const unsigned count = 1 + below(10);
        const unsigned defaultAt = below(count);
        for (unsigned p = 0; p < count; ++p) {
            Profile& profile = *addProfile(configuration.get());
            fill(*configuration, profile, p == defaultAt);
        }
        return configuration;
    }

private:
    unsigned below(unsigned bound) { return static_cast<unsigned>(random_() % bound); }
    char pick(const char* choices) { return choices[below(static_cast<unsigned>(std::strlen(choices)))]; }

    void fill(Configuration& configuration, Profile& profile, bool isDefault) {
        char name[PROFILE_NAME_MAX + 1] = {};
        if (isDefault) {
            std::snprintf(name, sizeof name, "%s", DEFAULT_PROFILE_NAME);
        } else {
            const unsigned length = below(PROFILE_NAME_MAX + 1);
            for (unsigned i = 0; i < length; ++i) {
                name[i] = pick("abcdefghijklmnopqrstuvwxyz0123456789_ABCXYZ");
            }
        }
        setProfileName(&configuration, &profile, name);
        // Every option of the table: set or not, and a value in its range either way
        // (an option that is not set may hold a stale one: the writer must ignore it).
        for (const ProfileOption& option : profileOptions) {
            if (option.presenceMask != nullptr && below(2) == 1) {
                profile.*option.presenceMask = static_cast<uint16_t>(profile.*option.presenceMask | option.presenceBit);
            }
            if (option.kind == OPTION_SCAN_CODE) {
                profile.scanLow[option.binding] = static_cast<uint8_t>(below(256));
                const unsigned kind = below(4);
                profile.scanHigh[option.binding] = static_cast<uint8_t>(kind < 2 ? 0 : kind == 2 ? 0xE0 : below(256));
            } else {
                profile.*option.value = static_cast<uint8_t>(below(option.highestValue + 1U));
            }
        }
    }

    std::mt19937 random_;
};

std::string describe(const Configuration& configuration) {
    std::string text = std::string("LogFile=") + configuration.logFile + "\n";
    for (uint32_t slot = 0; slot < configuration.profileCount; ++slot) {
        text += describeProfile(*configuration.profiles[slot]) + "\n";
    }
    return text;
}

TEST_F(WriterRoundTrip, WrittenConfigurationsReadBackTheSame) {
    ConfigurationGenerator generator(20240601);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ConfigurationPtr written = generator.next();
        const std::string text = save(*written, dir);
        ConfigurationPtr read = load();
        ASSERT_NE(read, nullptr) << text;
        ASSERT_EQ(describe(*read), describe(*written)) << text;
        ASSERT_EQ(save(*read, dir), text);
    }
}

}  // namespace
