#include "platform/terminal/keytable.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace {

constexpr TermKeyType namedTypes[] = {
    TermKeyType::Up,     TermKeyType::Down,   TermKeyType::Left,    TermKeyType::Right,
    TermKeyType::Home,   TermKeyType::End,    TermKeyType::PageUp,  TermKeyType::PageDown,
    TermKeyType::Insert, TermKeyType::Delete, TermKeyType::BackTab, TermKeyType::Begin,
};

// Every way in to a row leads back to it: a second row with the same letter or number
// would never be found.
void expectReachable(const KeyIdentity* key) {
    ASSERT_NE(key, nullptr);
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
}

TEST(KeyTable, EachKeyIsFoundByEverythingThatNamesIt) {
    for (const TermKeyType type : namedTypes) {
        expectReachable(keyByType(type, 0));
    }
    for (uint8_t function = 1; function <= 20; ++function) {
        expectReachable(keyByType(TermKeyType::Function, function));
    }
    EXPECT_EQ(keyByType(TermKeyType::Function, 0), nullptr);
    EXPECT_EQ(keyByType(TermKeyType::Function, 21), nullptr);
    EXPECT_EQ(keyByType(TermKeyType::Character, 0), nullptr);
    EXPECT_EQ(keyByType(TermKeyType::Unknown, 0), nullptr);
    EXPECT_EQ(keyByLetter(0), nullptr);
    EXPECT_EQ(keyByTilde(0, true), nullptr);
}

// The function keys are where the DOS codes part from the set-1 codes: F11 and F12.
TEST(KeyTable, FunctionKeysGiveTheirDosAndSetOneCodes) {
    const struct {
        uint8_t function;
        uint8_t dosCode;
        uint8_t setOneCode;
    } cases[] = {{1, SCAN_F1, 0x3B},   {10, 0x44, 0x44}, {11, SCAN_F11, 0x57},
                 {12, SCAN_F12, 0x58}, {13, 0, 0},       {20, 0, 0}};
    for (const auto& c : cases) {
        const KeyIdentity* key = keyByType(TermKeyType::Function, c.function);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->dosCode, c.dosCode) << int{c.function};
        EXPECT_EQ(key->setOne.code, c.setOneCode) << int{c.function};
        EXPECT_FALSE(key->setOne.extended) << int{c.function};
    }
}

}  // namespace
