#include "config/nameindex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "config/configuration.h"

namespace {

using Field = std::array<char, PROFILE_NAME_MAX + 1>;

// A name as a profile stores it: zero after its characters.
Field field(const std::string& name) {
    Field stored{};
    std::memcpy(stored.data(), name.data(), name.size());
    return stored;
}

WantedName wanted(const std::string& name) { return wantedName(name.data(), name.size()); }

NameTag tagOf(const std::string& name) { return nameTag(name.data(), name.size()); }

// A longer name that starts with prefix and has the same tag: a suffix of up to six
// letters is counted up until the tags agree (one in 65,536 does).
std::string collidingExtension(const std::string& prefix) {
    for (uint32_t n = 1; n < 26U * 26 * 26 * 26 * 26; ++n) {
        std::string name = prefix;
        for (uint32_t rest = n; rest != 0 && name.size() < PROFILE_NAME_MAX; rest /= 26) {
            name += static_cast<char>('a' + rest % 26);
        }
        if (tagOf(name) == tagOf(prefix)) {
            return name;
        }
    }
    return {};
}

TEST(NameIndex, APrefixPairWhoseTagsAgreeIsToldApart) {
    const std::string shorter = "ab";
    const std::string longer = collidingExtension(shorter);
    ASSERT_FALSE(longer.empty());
    ASSERT_EQ(tagOf(longer), tagOf(shorter)) << longer;

    EXPECT_TRUE(nameEquals(field(shorter).data(), wanted(shorter)));
    EXPECT_TRUE(nameEquals(field(longer).data(), wanted(longer)));
    EXPECT_FALSE(nameEquals(field(longer).data(), wanted(shorter))) << longer;
    EXPECT_FALSE(nameEquals(field(shorter).data(), wanted(longer))) << longer;

    // The table opens the record whose tag agrees first, and reads on past it.
    for (const bool longerFirst : {true, false}) {
        Configuration* configuration = newConfiguration();
        ASSERT_NE(configuration, nullptr);
        Profile* first = addProfile(configuration);
        Profile* second = addProfile(configuration);
        ASSERT_NE(second, nullptr);
        setProfileName(configuration, first, (longerFirst ? longer : shorter).c_str());
        setProfileName(configuration, second, (longerFirst ? shorter : longer).c_str());
        EXPECT_EQ(findProfile(configuration, shorter.c_str()), longerFirst ? second : first);
        EXPECT_EQ(findProfile(configuration, longer.c_str()), longerFirst ? first : second);
        freeConfiguration(configuration);
    }
}

TEST(NameIndex, AFullLengthNameNeedsTheFieldToEndAfterIt) {
    Field stored = field("abcdefgh");
    EXPECT_TRUE(nameEquals(stored.data(), wanted("abcdefgh")));
    stored[PROFILE_NAME_MAX] = 'i';
    EXPECT_FALSE(nameEquals(stored.data(), wanted("abcdefgh")));
    EXPECT_FALSE(nameEquals(field("abcdefg").data(), wanted("abcdefgh")));
    EXPECT_TRUE(nameEquals(field("").data(), wanted("")));
    EXPECT_FALSE(nameEquals(field("a").data(), wanted("")));
}

TEST(NameIndex, NextTagMatchFindsEveryAgreeingTagInOrder) {
    // Three whole blocks of thirty-two tags and a tail: agreeing tags at the edges of
    // blocks, inside one and in the tail.
    std::vector<NameTag> tags(100, 1);
    const std::vector<uint32_t> agreeing = {0, 31, 32, 70, 99};
    for (const uint32_t at : agreeing) {
        tags[at] = 7;
    }
    const auto count = static_cast<uint32_t>(tags.size());
    std::vector<uint32_t> found;
    for (uint32_t at = nextTagMatch(tags.data(), 0, count, 7); at < count;
         at = nextTagMatch(tags.data(), at + 1, count, 7)) {
        found.push_back(at);
    }
    EXPECT_EQ(found, agreeing);
    EXPECT_EQ(nextTagMatch(tags.data(), 33, count, 7), 70U);  // from inside a block
    EXPECT_EQ(nextTagMatch(tags.data(), 0, count, 2), count);
    EXPECT_EQ(nextTagMatch(tags.data(), 0, 0, 7), 0U);
    EXPECT_EQ(nextTagMatch(tags.data(), 0, 20, 7), 0U);  // a table shorter than a block
    EXPECT_EQ(nextTagMatch(tags.data(), 1, 20, 7), 20U);
}

}  // namespace
