#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/heap.h"

namespace {

using ConfigurationPtr = std::unique_ptr<Configuration, void (*)(Configuration*)>;

ConfigurationPtr makeConfiguration() { return ConfigurationPtr(newConfiguration(), freeConfiguration); }

// Names the profiles so that the table order can be read back.
Profile* addNamed(Configuration* configuration, const char* name) {
    Profile* profile = addProfile(configuration);
    if (profile != nullptr) {
        setProfileName(configuration, profile, name);
    }
    return profile;
}

std::vector<std::string> names(const Configuration& configuration) {
    std::vector<std::string> result;
    for (int slot = 0; slot < configuration.profileCount; ++slot) {
        result.emplace_back(configuration.profiles[slot]->name);
    }
    return result;
}

void expectSlotsEmptyFromCount(const Configuration& configuration) {
    for (int slot = configuration.profileCount; slot < configuration.profileCapacity; ++slot) {
        EXPECT_EQ(configuration.profiles[slot], nullptr) << "slot " << slot;
    }
}

TEST(Configuration, StartsEmpty) {
    const ConfigurationPtr configuration = makeConfiguration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->profileCount, 0);
    EXPECT_EQ(configuration->profileCapacity, 0);
    EXPECT_EQ(configuration->profiles, nullptr);
    EXPECT_STREQ(configuration->logFile, "");
    EXPECT_EQ(findProfile(configuration.get(), ""), nullptr);
}

TEST(Configuration, GrowsByFourSlots) {
    const ConfigurationPtr configuration = makeConfiguration();
    const Profile zero{};
    for (int added = 1; added <= 13; ++added) {
        Profile* profile = addProfile(configuration.get());
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(std::memcmp(profile, &zero, sizeof zero), 0) << "a new profile has every field zero";
        EXPECT_EQ(configuration->profiles[added - 1], profile);
        EXPECT_EQ(configuration->profileCount, added);
        EXPECT_EQ(configuration->profileCapacity, (added + 3) / 4 * 4) << "after " << added;
        expectSlotsEmptyFromCount(*configuration);
    }
}

TEST(Configuration, RemoveKeepsOrderAndCapacity) {
    const ConfigurationPtr configuration = makeConfiguration();
    for (const char* name : {"a", "b", "c"}) {
        addNamed(configuration.get(), name);
    }

    removeProfile(configuration.get(), 3);  // out of range: nothing happens
    removeProfile(configuration.get(), -1);
    EXPECT_EQ(names(*configuration), (std::vector<std::string>{"a", "b", "c"}));

    removeProfile(configuration.get(), 0);
    EXPECT_EQ(names(*configuration), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(configuration->profileCapacity, 4);
    expectSlotsEmptyFromCount(*configuration);

    removeProfile(configuration.get(), 1);  // the last one
    EXPECT_EQ(names(*configuration), (std::vector<std::string>{"b"}));
    EXPECT_EQ(configuration->profileCapacity, 4);
    expectSlotsEmptyFromCount(*configuration);

    // The freed slots are used again; the table does not grow before it is full.
    for (const char* name : {"d", "e", "f"}) {
        addNamed(configuration.get(), name);
    }
    EXPECT_EQ(names(*configuration), (std::vector<std::string>{"b", "d", "e", "f"}));
    EXPECT_EQ(configuration->profileCapacity, 4);
    // freeConfiguration releases what is left; the leak checker of the sanitizer build
    // catches a profile it misses, and a double release fails there at once.
}

TEST(Configuration, FreeAcceptsNothing) { freeConfiguration(nullptr); }

TEST(Configuration, FindComparesNamesExactly) {
    const ConfigurationPtr configuration = makeConfiguration();
    addNamed(configuration.get(), "game");
    Profile* first = addNamed(configuration.get(), "default");
    Profile* second = addNamed(configuration.get(), "default");
    addNamed(configuration.get(), "defaults");

    EXPECT_EQ(findProfile(configuration.get(), "default"), first);
    EXPECT_NE(findProfile(configuration.get(), "default"), second);
    EXPECT_EQ(findProfile(configuration.get(), "Default"), nullptr);
    EXPECT_EQ(findProfile(configuration.get(), "DEFAULT"), nullptr);
    EXPECT_EQ(findProfile(configuration.get(), "defaul"), nullptr);
    EXPECT_EQ(findProfile(configuration.get(), "defaults")->name, std::string("defaults"));
}

// A lookup opens a record only where the 16-bit tag of its name agrees, so a name that
// differs but shares the tag is where the comparison of the names themselves decides.
// Among the names that extend "game" by one to three characters some share its tag
// (whatever the tag function, there are 266,304 of them): each must be told from
// "game" both ways round, the stored name a prefix of the wanted one and the wanted
// one a prefix of the stored.
TEST(Configuration, FindTellsANameFromItsPrefixesAndExtensions) {
    std::vector<std::string> extensions;
    std::string name = "game";
    const auto extend = [&](auto&& self, int depth) -> void {
        for (char c = '!'; c <= '`'; ++c) {
            name.push_back(c);
            extensions.push_back(name);
            if (depth > 1) {
                self(self, depth - 1);
            }
            name.pop_back();
        }
    };
    extend(extend, 3);

    const ConfigurationPtr single = makeConfiguration();
    const Profile* game = addNamed(single.get(), "game");
    for (const std::string& wanted : extensions) {
        ASSERT_EQ(findProfile(single.get(), wanted.c_str()), nullptr) << wanted;
    }
    EXPECT_EQ(findProfile(single.get(), "game"), game);

    // As many extensions at a time as the table holds.
    constexpr std::size_t BATCH = 60000;
    for (std::size_t from = 0; from < extensions.size(); from += BATCH) {
        const ConfigurationPtr many = makeConfiguration();
        for (std::size_t i = from; i < std::min(from + BATCH, extensions.size()); ++i) {
            ASSERT_NE(addNamed(many.get(), extensions[i].c_str()), nullptr);
        }
        ASSERT_EQ(findProfile(many.get(), "game"), nullptr) << "among the extensions from " << extensions[from];
    }
}

// The first profile bearing name, looked for one slot after another.
const Profile* searchedFor(const Configuration& configuration, const std::string& name) {
    for (int slot = 0; slot < configuration.profileCount; ++slot) {
        if (name == configuration.profiles[slot]->name) {
            return configuration.profiles[slot];
        }
    }
    return nullptr;
}

TEST(Configuration, FindAgreesWithASearchThroughGrowthRemovalsAndRenames) {
    // Few letters, so that names repeat and the lookup's tags often agree for different
    // names; lengths up to the whole field.
    std::mt19937 random(7);
    const auto below = [&random](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    const auto randomName = [&below]() {
        std::string name;
        for (const int length = below(PROFILE_NAME_MAX + 1); static_cast<int>(name.size()) < length;) {
            name += "abc"[below(3)];
        }
        return name;
    };
    std::vector<std::string> wanted(40);
    for (std::string& name : wanted) {
        name = randomName();
    }
    const ConfigurationPtr configuration = makeConfiguration();
    const auto expectAgreement = [&](const char* after) {
        for (const std::string& name : wanted) {
            ASSERT_EQ(findProfile(configuration.get(), name.c_str()), searchedFor(*configuration, name))
                << "\"" << name << "\" after " << after << " with " << configuration->profileCount << " profiles";
        }
    };
    for (int round = 0; round < 600; ++round) {
        const int count = configuration->profileCount;
        switch (count == 0 ? 0 : below(4)) {
            case 0:
            case 1:
                addNamed(configuration.get(), randomName().c_str());
                expectAgreement("an addition");
                break;
            case 2:
                removeProfile(configuration.get(), below(count));
                expectAgreement("a removal");
                break;
            default:
                setProfileName(configuration.get(), configuration->profiles[below(count)], randomName().c_str());
                expectAgreement("a rename");
                break;
        }
    }
    EXPECT_GT(configuration->profileCount, 64) << "the table grew past a few doublings";
}

// The count of names that are "default" in any case, which tells the profile that must
// stay without a look at the others, against a count of the names themselves.
TEST(Configuration, TheDefaultCountFollowsAdditionsRemovalsAndRenames) {
    std::mt19937 random(11);
    const auto below = [&random](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    const std::vector<std::string> choices{"default", "DEFAULT", "Default", "defaul", "defaults", "game", ""};
    const auto countedByName = [](const Configuration& configuration) {
        uint32_t count = 0;
        for (const std::string& name : names(configuration)) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            count += lower == "default" ? 1 : 0;
        }
        return count;
    };
    const ConfigurationPtr configuration = makeConfiguration();
    for (int round = 0; round < 400; ++round) {
        const int count = configuration->profileCount;
        const char* name = choices[static_cast<std::size_t>(below(static_cast<int>(choices.size())))].c_str();
        switch (count == 0 ? 0 : below(4)) {
            case 0:
                addNamed(configuration.get(), name);
                break;
            case 1:
                removeProfile(configuration.get(), below(count));
                break;
            case 2:
                setProfileName(configuration.get(), configuration->profiles[below(count)], name);
                break;
            default:
                setProfileNameAt(configuration.get(), static_cast<uint32_t>(below(count)), name);
                break;
        }
        ASSERT_EQ(configuration->defaultNamed, countedByName(*configuration)) << "round " << round;
    }
}

TEST(Configuration, OutOfMemoryLeavesTheTableAsItWas) {
    failHeapRequestAt(1);
    EXPECT_EQ(newConfiguration(), nullptr);

    const ConfigurationPtr configuration = makeConfiguration();
    ASSERT_NE(configuration, nullptr);

    // The first table cannot be made.
    failHeapRequestAt(1);
    EXPECT_EQ(addProfile(configuration.get()), nullptr);
    EXPECT_EQ(configuration->profileCount, 0);
    EXPECT_EQ(configuration->profileCapacity, 0);
    EXPECT_EQ(configuration->profiles, nullptr);

    // The table grows, the profile cannot be made: the growth stays, its slots empty.
    failHeapRequestAt(2);
    EXPECT_EQ(addProfile(configuration.get()), nullptr);
    EXPECT_EQ(configuration->profileCount, 0);
    EXPECT_EQ(configuration->profileCapacity, 4);
    expectSlotsEmptyFromCount(*configuration);

    for (const char* name : {"a", "b", "c", "d"}) {
        ASSERT_NE(addNamed(configuration.get(), name), nullptr);
    }
    Profile** const table = configuration->profiles;
    failHeapRequestAt(1);  // the second table
    EXPECT_EQ(addProfile(configuration.get()), nullptr);
    EXPECT_EQ(configuration->profileCapacity, 4);
    EXPECT_EQ(configuration->profiles, table);
    EXPECT_EQ(names(*configuration), (std::vector<std::string>{"a", "b", "c", "d"}));

    failHeapRequestAt(0);
    ASSERT_NE(addNamed(configuration.get(), "e"), nullptr);
    EXPECT_EQ(names(*configuration), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(configuration->profileCapacity, 8);
}

// A load's peak is told for every count a table holds, and for none beyond: the
// profile list asks for one more than it has, at the ceiling too.
TEST(Configuration, TheLoadPeakEndsAtTheCeiling) {
    EXPECT_EQ(PROFILE_CEILING, 65532U);
    const std::size_t below = loadPeakBytes(4200, PROFILE_CEILING - 1);
    const std::size_t at = loadPeakBytes(4200, PROFILE_CEILING);
    EXPECT_LT(below, at);
    EXPECT_LT(at, std::size_t{64} << 20);
    EXPECT_EQ(loadPeakBytes(4200, PROFILE_CEILING + 1), SIZE_MAX);
    EXPECT_EQ(loadPeakBytes(0, UINT32_MAX), SIZE_MAX);
}

TEST(Configuration, CapacityStopsAtSixteenBits) {
    const ConfigurationPtr configuration = makeConfiguration();
    constexpr int LARGEST_CAPACITY = 65532;  // the largest multiple of 4 that 16 bits hold
    for (int added = 0; added < LARGEST_CAPACITY; ++added) {
        ASSERT_NE(addProfile(configuration.get()), nullptr) << "profile " << added;
    }
    EXPECT_EQ(configuration->profileCount, LARGEST_CAPACITY);
    EXPECT_EQ(configuration->profileCapacity, LARGEST_CAPACITY);

    EXPECT_EQ(addProfile(configuration.get()), nullptr);
    EXPECT_EQ(configuration->profileCount, LARGEST_CAPACITY);
    EXPECT_EQ(configuration->profileCapacity, LARGEST_CAPACITY);

    // Room made by a removal is used again.
    removeProfile(configuration.get(), 0);
    EXPECT_NE(addProfile(configuration.get()), nullptr);
    EXPECT_EQ(configuration->profileCount, LARGEST_CAPACITY);
}

}  // namespace
