#include "ui/editkey.h"

#include <gtest/gtest.h>

#include "support/scripted_keys.h"

namespace {

TEST(ReadEditKey, TranslatesTheSixExtendedKeysAndPassesCharactersThrough) {
    struct Case {
        DosKey key;
        EditKey expected;
    };
    const Case cases[] = {
        {KEY_UP_ARROW, EDIT_UP},
        {KEY_DOWN_ARROW, EDIT_DOWN},
        {KEY_LEFT_ARROW, EDIT_LEFT},
        {KEY_RIGHT_ARROW, EDIT_RIGHT},
        {KEY_DELETE_KEY, EDIT_DELETE},
        {keyExtended(SCAN_INSERT), EDIT_INSERT},
        {keyExtended(SCAN_F1), EDIT_NONE},
        {keyExtended(SCAN_HOME), EDIT_NONE},
        {keyExtended(SCAN_F12), EDIT_NONE},
        {keyExtended(0x0F), EDIT_NONE},
        // The control characters 1 to 5 are the arrows and Delete, untranslated.
        {keyChar('\x01'), EDIT_UP},
        {keyChar('\x02'), EDIT_DOWN},
        {keyChar('\x03'), EDIT_LEFT},
        {keyChar('\x04'), EDIT_RIGHT},
        {keyChar('\x05'), EDIT_DELETE},
        {KEY_TAB_KEY, EDIT_TAB},
        {KEY_ENTER_KEY, EDIT_ENTER},
        {KEY_ESCAPE_KEY, EDIT_ESCAPE},
        {keyChar('a'), 'a'},
        {keyChar('\x06'), 6},
        {keyChar('\x48'), 0x48},
        // Insert is no character: the highest one and its scan code's value stay themselves.
        {keyChar('\xff'), 0xFF},
        {keyChar('\x52'), 0x52},
    };
    for (const Case& c : cases) {
        ScriptedKeys keys{c.key};
        EXPECT_EQ(readEditKey(), c.expected) << int{c.key.code} << (c.key.extended ? " extended" : "");
        EXPECT_EQ(keys.remaining(), 0U);
    }
}

// readKey gives a key as a DOS keyboard read does; what it has not given yet of an
// extended key (its scan code) is the next key for any reader, as the character it is.
TEST(ReadKey, GivesAnExtendedKeyAsZeroThenItsScanCode) {
    ScriptedKeys keys{KEY_UP_ARROW, keyChar('a'), keyExtended(SCAN_F1), KEY_DOWN_ARROW};
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), SCAN_UP);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), 0);
    const DosKey rest = readDosKey();
    EXPECT_EQ(rest.code, SCAN_F1);
    EXPECT_FALSE(rest.extended);
    EXPECT_EQ(readEditKey(), EDIT_DOWN);
    EXPECT_EQ(keys.remaining(), 0U);
}

}  // namespace
