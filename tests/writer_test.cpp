// The writer's text, byte for byte, and a save whose file has gone: what every build
// writes and reports the same.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "config/configuration.h"
#include "config/writer.h"
#include "support/save_run.h"
#include "support/system_text.h"
#include "support/temp_dir.h"

namespace {

TEST_F(SaveConfiguration, WritesTheWorkedExampleByteForByte) {
    SavedConfigurationPtr configuration = workedExample();
    EXPECT_EQ(saveConfiguration(configuration.get()), 1);
    EXPECT_EQ(dir.read(INI_FILE), readFixture("writer/worked-example.expected"));
    EXPECT_EQ(consoleText(), "\nSaving configuration...OK!");
    EXPECT_EQ(dir.read("pelnocfg.tmp"), BACKUP_TEXT);
    EXPECT_FALSE(terminationHeldNow());
}

// Every line a profile can have, in its order; an empty profile; stale values behind
// cleared mask bits, which are not written; and no "default", which the writer allows.
TEST_F(SaveConfiguration, WritesEveryLineInTheFixedOrderAndNothingUnset) {
    SavedConfigurationPtr configuration = makeConfiguration("pelno.log");
    Profile& all = addNamed(*configuration, "all");
    all.scaleMode = 3;
    all.updateMode = 3;
    const unsigned codes[BINDING_COUNT] = {0xE048, 0xE050, 0x00, 0xE01D, 0x1E, 0x30,
                                           0x2D,   0x15,   0x26, 0x13,   0x1C, 0x39};
    for (int b = 0; b < BINDING_COUNT; ++b) {
        bind(all, b, codes[b]);
    }
    all.tpmMask = TPM_TAP | TPM_SCROLL | TPM_RIGHT | TPM_LEFT;
    all.tpmScroll = 0;
    all.tpmTap = 1;
    all.tpmRight = 11;
    all.tpmLeft = 0;
    addNamed(*configuration, "");
    Profile& game = addNamed(*configuration, "Game 1");
    game.scaleMode = 2;
    game.updateMode = 1;
    bind(game, 5, 0x0F);
    game.scanLow[0] = 0x48;  // binding 0 not present: its old value stays unwritten
    game.scanHigh[0] = 0xE0;
    game.tpmRight = 5;  // TPM_RIGHT not set
    game.tpmTap = 1;

    EXPECT_EQ(savedText(*configuration), readFixture("writer/every-line.expected"));
}

TEST_F(SaveConfiguration, IniFileThatVanishedIsNotCreatedAgain) {
    std::remove(INI_FILE);
    SavedConfigurationPtr configuration = workedExample();

    EXPECT_EQ(saveConfiguration(configuration.get()), 0);
    EXPECT_EQ(consoleText(), "\nSaving configuration...\nError removin Config File:\n: " +
                                 systemErrorText(ENOENT, 2 /* ERROR_FILE_NOT_FOUND */));
    EXPECT_FALSE(dir.exists(INI_FILE));
    EXPECT_EQ(dir.read("pelnocfg.tmp"), BACKUP_TEXT);
    EXPECT_FALSE(terminationHeldNow());
}

}  // namespace
