#include "config/keynames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(KeyNames, NamesTheCodesAsAUsKeyboardIsLabelled) {
    const struct {
        uint16_t code;
        const char* name;
    } cases[] = {
        {0x01, "Esc"},   {0x02, "1"},    {0x0B, "0"},        {0x0E, "Backspace"},  {0x1E, "A"},
        {0x2B, "\\"},    {0x29, "`"},    {0x39, "Space"},    {0x46, "ScrollLock"}, {0x44, "F10"},
        {0x57, "F11"},   {0x58, "F12"},  {0x47, "KP7"},      {0x53, "KP."},        {0xE01C, "KPEnter"},
        {0xE035, "KP/"}, {0xE048, "Up"}, {0xE053, "Delete"}, {0xE05D, "Menu"},     {0xE046, "Pause"},
    };
    for (const auto& c : cases) {
        const char* name = scanCodeName(c.code);
        ASSERT_NE(name, nullptr) << std::hex << c.code;
        EXPECT_STREQ(name, c.name) << std::hex << c.code;
        uint16_t code = 0;
        ASSERT_TRUE(scanCodeFromName(c.name, &code)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(KeyNames, CodesWithNoNameAndUnknownNames) {
    for (const int code : {0x00, 0x54, 0x56, 0x59, 0x7F, 0xE02A, 0xE01E, 0x0100, 0xE148, 0xFFFF}) {
        EXPECT_EQ(scanCodeName(static_cast<uint16_t>(code)), nullptr) << std::hex << code;
    }
    uint16_t code = 0x1234;
    for (const char* name : {"", "Spac", "Spaces", "KP", "E048", "Button A"}) {
        EXPECT_FALSE(scanCodeFromName(name, &code)) << name;
    }
    EXPECT_EQ(code, 0x1234);
}

TEST(KeyNames, NamesIgnoreLetterCaseAndAreUniqueAndShort) {
    uint16_t code = 0;
    ASSERT_TRUE(scanCodeFromName("space", &code));
    EXPECT_EQ(code, 0x39);
    ASSERT_TRUE(scanCodeFromName("kpenter", &code));
    EXPECT_EQ(code, 0xE01C);
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
        const char* name = scanCodeName(static_cast<uint16_t>(value));
        if (name == nullptr) {
            continue;
        }
        EXPECT_LE(std::strlen(name), static_cast<std::size_t>(KEY_NAME_MAX));
        ASSERT_TRUE(scanCodeFromName(name, &code));
        EXPECT_EQ(code, value) << name << " names two codes";
    }
}
