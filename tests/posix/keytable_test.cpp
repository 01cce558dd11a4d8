#include "platform/terminal/keytable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/keyboard.h"

namespace {

const KeyIdentity* functionKeyRow(uint8_t function) {
    for (std::size_t i = 0; i < keyIdentityCount(); ++i) {
        const KeyIdentity& key = keyIdentity(i);
        if (key.type == TermKeyType::Function && key.function == function) {
            return &key;
        }
    }
    return nullptr;
}

// Every way in to a row leads back to it: a second row with the same letter, number or
// terminfo name would never be found.
TEST(KeyTable, EachKeyIsFoundByEverythingThatNamesIt) {
    for (std::size_t i = 0; i < keyIdentityCount(); ++i) {
        const KeyIdentity* key = &keyIdentity(i);
        SCOPED_TRACE(i);
        if (key->letter != 0) {
            EXPECT_EQ(keyByLetter(key->letter), key) << key->letter;
        }
        if (key->tilde != 0) {
            EXPECT_EQ(keyByTilde(key->tilde, false), key) << int{key->tilde};
            EXPECT_EQ(keyByTilde(key->tilde, true), key) << int{key->tilde};
        }
        if (key->consoleTilde != 0) {
            EXPECT_EQ(keyByTilde(key->consoleTilde, true), key) << int{key->consoleTilde};
            EXPECT_EQ(keyByTilde(key->consoleTilde, false), nullptr) << int{key->consoleTilde};
        }
        if (key->consoleLetter != 0) {
            EXPECT_EQ(keyByConsoleLetter(key->consoleLetter), key) << key->consoleLetter;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const KeyIdentity& other = keyIdentity(j);
            EXPECT_FALSE(other.type == key->type && other.function == key->function) << "row " << j;
            if (key->terminfoName != nullptr && other.terminfoName != nullptr) {
                EXPECT_STRNE(other.terminfoName, key->terminfoName) << "row " << j;
            }
        }
    }
    EXPECT_EQ(keyByLetter(0), nullptr);
    EXPECT_EQ(keyByTilde(0, true), nullptr);
    EXPECT_EQ(keyByConsoleLetter(0), nullptr);
}

// The function keys are where the DOS codes part from the set-1 codes: F11 and F12.
TEST(KeyTable, FunctionKeysGiveTheirDosAndSetOneCodes) {
    const struct {
        uint8_t function;
        DosKey dos;
        uint8_t setOneCode;
        const char* terminfoName;
    } cases[] = {{1, {SCAN_F1, true}, 0x3B, "kf1"},    {10, {0x44, true}, 0x44, "kf10"},
                 {11, {SCAN_F11, true}, 0x57, "kf11"}, {12, {SCAN_F12, true}, 0x58, "kf12"},
                 {13, {0, false}, 0, nullptr},         {20, {0, false}, 0, nullptr}};
    for (const auto& c : cases) {
        const KeyIdentity* key = functionKeyRow(c.function);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->dos.code, c.dos.code) << int{c.function};
        EXPECT_EQ(key->dos.extended, c.dos.extended) << int{c.function};
        EXPECT_EQ(key->setOne.code, c.setOneCode) << int{c.function};
        EXPECT_FALSE(key->setOne.extended) << int{c.function};
        EXPECT_EQ(key->terminfoName == nullptr, c.terminfoName == nullptr) << int{c.function};
        if (c.terminfoName != nullptr && key->terminfoName != nullptr) {
            EXPECT_STREQ(key->terminfoName, c.terminfoName);
        }
    }
    EXPECT_EQ(functionKeyRow(0), nullptr);
    EXPECT_EQ(functionKeyRow(21), nullptr);
}

}  // namespace
