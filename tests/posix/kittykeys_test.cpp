#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/kittykeys.h"
#include "platform/terminal/setonemap.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct EventCase {
    const char* sequence;
    Bytes setOne;
};

// Key events as the protocol describes them, and the set-1 bytes of the key.
const EventCase eventCases[] = {
    // Text keys: always the unshifted code point, the base-layout key where reported.
    {"\x1b[97u", {0x1E}},
    {"\x1b[97;1:1u", {0x1E}},
    {"\x1b[97;1:2u", {0x1E}},      // a repeat gives the make code again
    {"\x1b[97;1:3u", {0x9E}},      // a release the break code
    {"\x1b[97:65;2u", {0x1E}},     // shift+a with its shifted key
    {"\x1b[97;2;65u", {0x1E}},     // with the text field
    {"\x1b[1089::99;5u", {0x2E}},  // ctrl+С on a Cyrillic layout: the C key
    {"\x1b[97::113u", {0x10}},     // a on AZERTY sits where a US keyboard has Q
    {"\x1b[38::49u", {0x02}},      // & on AZERTY: the 1 key
    {"\x1b[38u", {0x08}},          // without the base key: the US key that types &
    {"\x1b[32u", {0x39}},
    {"\x1b[27u", {0x01}},
    {"\x1b[27;1:3u", {0x81}},
    {"\x1b[13u", {0x1C}},
    {"\x1b[13;1:3u", {0x9C}},
    {"\x1b[9u", {0x0F}},
    {"\x1b[127u", {0x0E}},
    // CSI 1 ; mods letter
    {"\x1b[A", {0xE0, 0x48}},
    {"\x1b[1;5B", {0xE0, 0x50}},
    {"\x1b[1;1:3A", {0xE0, 0xC8}},
    {"\x1b[1;1:2C", {0xE0, 0x4D}},
    {"\x1b[D", {0xE0, 0x4B}},
    {"\x1b[H", {0xE0, 0x47}},
    {"\x1b[F", {0xE0, 0x4F}},
    {"\x1b[P", {0x3B}},
    {"\x1b[1;1:3P", {0xBB}},
    {"\x1b[Q", {0x3C}},
    {"\x1b[R", {0x3D}},
    {"\x1b[S", {0x3E}},
    {"\x1b[E", {0x4C}},
    // CSI number ~
    {"\x1b[2~", {0xE0, 0x52}},
    {"\x1b[3;1:3~", {0xE0, 0xD3}},
    {"\x1b[5~", {0xE0, 0x49}},
    {"\x1b[6;3~", {0xE0, 0x51}},
    {"\x1b[7~", {0xE0, 0x47}},
    {"\x1b[8~", {0xE0, 0x4F}},
    {"\x1b[11~", {0x3B}},
    {"\x1b[13~", {0x3D}},
    {"\x1b[15~", {0x3F}},
    {"\x1b[21~", {0x44}},
    {"\x1b[23~", {0x57}},
    {"\x1b[24;1:3~", {0xD8}},
    {"\x1b[57427~", {0x4C}},  // keypad Begin
    // Modifiers alone
    {"\x1b[57441;2u", {0x2A}},
    {"\x1b[57441;1:3u", {0xAA}},
    {"\x1b[57447;2u", {0x36}},
    {"\x1b[57442;5u", {0x1D}},
    {"\x1b[57448;5u", {0xE0, 0x1D}},
    {"\x1b[57448;1:3u", {0xE0, 0x9D}},
    {"\x1b[57443;3u", {0x38}},
    {"\x1b[57449;3u", {0xE0, 0x38}},
    {"\x1b[57453u", {0xE0, 0x38}},
    {"\x1b[57444;9u", {0xE0, 0x5B}},
    {"\x1b[57450;9u", {0xE0, 0x5C}},
    // Locks, Print Screen, Pause, Menu
    {"\x1b[57358u", {0x3A}},
    {"\x1b[57359u", {0x46}},
    {"\x1b[57360u", {0x45}},
    {"\x1b[57361u", {0xE0, 0x2A, 0xE0, 0x37}},
    {"\x1b[57361;1:3u", {0xE0, 0xB7, 0xE0, 0xAA}},
    {"\x1b[57362u", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
    {"\x1b[57362;1:3u", {}},
    {"\x1b[57363u", {0xE0, 0x5D}},
    // The keypad
    {"\x1b[57399u", {0x52}},
    {"\x1b[57407u", {0x48}},
    {"\x1b[57409u", {0x53}},
    {"\x1b[57410u", {0xE0, 0x35}},
    {"\x1b[57411u", {0x37}},
    {"\x1b[57412u", {0x4A}},
    {"\x1b[57413u", {0x4E}},
    {"\x1b[57414u", {0xE0, 0x1C}},
    {"\x1b[57414;1:3u", {0xE0, 0x9C}},
    {"\x1b[57416u", {0x53}},  // the separator: the decimal key where it types a comma
    {"\x1b[57419u", {0x48}},
    {"\x1b[57426u", {0x53}},
    // Keys without a code
    {"\x1b[57376u", {}},  // F13
    {"\x1b[233u", {}},    // é without a base-layout key
};

TEST(KittyKeys, EventsGiveTheSetOneBytesOfTheirKey) {
    for (const EventCase& c : eventCases) {
        const std::string sequence = c.sequence;
        KittyKeyEvent event;
        ASSERT_TRUE(parseKittyKeyEvent(sequence.data(), sequence.size(), &event)) << sequence.substr(1);
        uint8_t bytes[SET_ONE_MAX_BYTES];
        const std::size_t count = kittyEventSetOneBytes(event, bytes);
        EXPECT_EQ(Bytes(bytes, bytes + count), c.setOne) << sequence.substr(1);
    }
}

TEST(KittyKeys, ReadsEveryField) {
    const std::string sequence = "\x1b[1089:1057:99;6:2;1057u";
    KittyKeyEvent event;
    ASSERT_TRUE(parseKittyKeyEvent(sequence.data(), sequence.size(), &event));
    EXPECT_EQ(event.final, 'u');
    EXPECT_EQ(event.key, 1089u);
    EXPECT_EQ(event.baseKey, 99u);
    EXPECT_EQ(event.type, KittyEventType::Repeat);
}

TEST(KittyKeys, OtherSequencesAreNotEvents) {
    for (const std::string sequence : {
             "\x1b[?15u",          // the flags answer
             "\x1b[>1u",           // a push
             "\x1b[?62;22c",       // device attributes
             "\x1bOA",             // SS3: the usual encoding
             "\x1b[u",             // no key
             "\x1b[97;1:4u",       // no such event type
             "\x1b[97;1;1;1u",     // too many fields
             "\x1b[97:1:2:3u",     // too many alternate keys
             "\x1b[5A",            // the letter forms carry only 1
             "\x1b[99999999999u",  // out of range
             "\x1b[97 u",          // an intermediate byte
             "\x1b[200~x",         // not at the end
             "a",
         }) {
        KittyKeyEvent event;
        EXPECT_FALSE(parseKittyKeyEvent(sequence.data(), sequence.size(), &event)) << sequence.substr(1);
    }
}

TEST(KittyKeys, ReleaseMatchesItsPressByKeyNotByModifiers) {
    const auto parse = [](const std::string& sequence) {
        KittyKeyEvent event = {};
        EXPECT_TRUE(parseKittyKeyEvent(sequence.data(), sequence.size(), &event)) << sequence.substr(1);
        return event;
    };
    EXPECT_TRUE(sameKittyKey(parse("\x1b[97;5u"), parse("\x1b[97;1:3u")));
    EXPECT_TRUE(sameKittyKey(parse("\x1b[A"), parse("\x1b[1;1:3A")));
    EXPECT_FALSE(sameKittyKey(parse("\x1b[A"), parse("\x1b[1;1:3B")));
    EXPECT_FALSE(sameKittyKey(parse("\x1b[2~"), parse("\x1b[3;1:3~")));
    EXPECT_FALSE(sameKittyKey(parse("\x1b[13~"), parse("\x1b[13;1:3u")));  // F3 and Enter
}

}  // namespace
