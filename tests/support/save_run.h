// A save as the writer tests make one: configurations built in the test, the console
// as it reads afterwards, and a directory holding the file and its backup as a load
// leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/writer.h"
#include "platform/screen.h"
#include "support/temp_dir.h"

using SavedConfigurationPtr = std::unique_ptr<Configuration, decltype(&freeConfiguration)>;

inline constexpr const char* INI_FILE = "pelno.ini";  // configSearchPaths[1], in the test's directory
inline constexpr const char* BACKUP_TEXT = "[Pelno]\r\nLogFile=old\r\n\r\n[default]\r\n\r\n";

// True while the process holds termination off (the signals blocked on POSIX, the
// console's close held on Windows): a save must never end with it held.
bool terminationHeldNow();

inline SavedConfigurationPtr makeConfiguration(const char* logFile) {
    SavedConfigurationPtr configuration(newConfiguration(), &freeConfiguration);
    std::snprintf(configuration->logFile, sizeof configuration->logFile, "%s", logFile);
    return configuration;
}

inline Profile& addNamed(Configuration& configuration, const char* name) {
    Profile* profile = addProfile(&configuration);
    setProfileName(&configuration, profile, name);
    return *profile;
}

inline void bind(Profile& profile, int binding, unsigned scanCode) {
    profile.keyMask = static_cast<uint16_t>(profile.keyMask | (1U << binding));
    profile.scanLow[binding] = static_cast<uint8_t>(scanCode & 0xFF);
    profile.scanHigh[binding] = static_cast<uint8_t>(scanCode >> 8);
}

inline SavedConfigurationPtr workedExample() {
    SavedConfigurationPtr configuration = makeConfiguration("");
    Profile& profile = addNamed(*configuration, "default");
    profile.scaleMode = 1;
    profile.updateMode = 2;
    bind(profile, 0, 0xE048);
    bind(profile, 4, 0x1E);
    profile.tpmMask = TPM_TAP | TPM_LEFT;
    profile.tpmTap = 1;
    profile.tpmLeft = 8;
    return configuration;
}

// The console rows, blanks at their ends cut, joined with "\n"; empty rows at the end go.
inline std::string consoleText() {
    std::string text;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        std::string line(screenRowText(row));
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

class SaveConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreen();
        configPathIndex = 1;
        dir.write("pelnocfg.tmp", BACKUP_TEXT);
        dir.write(INI_FILE, "[Pelno]\r\nLogFile=previous\r\n");
    }

    // The text a successful save writes for the configuration.
    std::string savedText(const Configuration& configuration) {
        EXPECT_EQ(saveConfiguration(&configuration), 1);
        return dir.read(INI_FILE);
    }

    TempDir dir;
};
