#include "config/configuration.h"

#include <cstring>
#include <limits>

#include "platform/heap.h"

namespace {

constexpr uint32_t CAPACITY_LIMIT = std::numeric_limits<uint16_t>::max();

// Beside each slot the table keeps a 16-bit tag of its profile's name, so that looking a
// name up reads the compact run of tags and opens only the records whose tag agrees
// (about one in 65,536 of the others). The tags follow the slots in the table's own
// block: nothing is allocated for them.
using NameTag = uint16_t;
constexpr std::size_t SLOT_BYTES = sizeof(Profile*) + sizeof(NameTag);

NameTag* nameTags(const Configuration* configuration) {
    return reinterpret_cast<NameTag*>(configuration->profiles + configuration->storageSlots);
}

// A name of at most eight characters as one word: its bytes up to the terminator, zero
// after it.
uint64_t nameWord(const char* name, std::size_t length) {
    static_assert(PROFILE_NAME_MAX == sizeof(uint64_t));
    unsigned char bytes[sizeof(uint64_t)] = {};
    std::memcpy(bytes, name, length);
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

NameTag tagOf(uint64_t word) { return static_cast<NameTag>((word * 0x9E3779B97F4A7C15ULL) >> 48U); }

// A wanted name: its word, the mask that keeps its characters and its terminator, and
// whether it fills the whole field.
struct WantedName {
    uint64_t word;
    uint64_t mask;
    bool fullLength;
};

WantedName wantedName(const char* name, std::size_t length) {
    unsigned char maskBytes[sizeof(uint64_t)] = {};
    std::memset(maskBytes, 0xFF, length < sizeof maskBytes ? length + 1 : sizeof maskBytes);
    uint64_t mask = 0;
    std::memcpy(&mask, maskBytes, sizeof mask);
    return WantedName{nameWord(name, length), mask, length == PROFILE_NAME_MAX};
}

// The stored name's first eight bytes as one word, what follows its terminator masked off.
bool nameEquals(const Profile* profile, const WantedName& wanted) {
    uint64_t stored = 0;
    std::memcpy(&stored, profile->name, sizeof stored);
    return (stored & wanted.mask) == wanted.word && (!wanted.fullLength || profile->name[PROFILE_NAME_MAX] == '\0');
}

// Makes room for one more slot. False when the capacity cannot grow (out of memory, or
// past what 16 bits can count); the table and the capacity are then unchanged.
bool growTable(Configuration* configuration) {
    const uint32_t newCapacity = uint32_t{configuration->profileCapacity} + PROFILE_GROWTH;
    if (newCapacity > CAPACITY_LIMIT) {
        return false;
    }
    if (newCapacity > configuration->storageSlots) {
        const uint32_t oldSlots = configuration->storageSlots;
        uint32_t slots = oldSlots < PROFILE_GROWTH ? PROFILE_GROWTH : oldSlots * 2;
        if (slots > CAPACITY_LIMIT) {
            slots = CAPACITY_LIMIT - CAPACITY_LIMIT % PROFILE_GROWTH;
        }
        void* grown = heapResize(configuration->profiles, SLOT_BYTES * slots);
        if (grown == nullptr) {
            return false;
        }
        // The tags move up behind the longer run of slots.
        auto* bytes = static_cast<unsigned char*>(grown);
        std::memmove(bytes + sizeof(Profile*) * slots, bytes + sizeof(Profile*) * oldSlots, sizeof(NameTag) * oldSlots);
        configuration->profiles = static_cast<Profile**>(grown);
        configuration->storageSlots = slots;
    }
    // Only the slots the capacity now counts are made empty: the storage beyond them is
    // not touched until it is needed, so it takes no memory.
    std::memset(configuration->profiles + configuration->profileCapacity, 0, sizeof(Profile*) * PROFILE_GROWTH);
    configuration->profileCapacity = static_cast<uint16_t>(newCapacity);
    return true;
}

}  // namespace

Configuration* newConfiguration() { return static_cast<Configuration*>(heapAllocateZeroed(sizeof(Configuration))); }

void freeConfiguration(Configuration* configuration) {
    if (configuration == nullptr) {
        return;
    }
    for (uint32_t slot = 0; slot < configuration->profileCapacity; ++slot) {
        heapFree(configuration->profiles[slot]);
    }
    heapFree(configuration->profiles);
    heapFree(configuration);
}

Profile* addProfile(Configuration* configuration) {
    if (configuration->profileCount == configuration->profileCapacity && !growTable(configuration)) {
        return nullptr;
    }
    auto* profile = static_cast<Profile*>(heapAllocateZeroed(sizeof(Profile)));
    if (profile == nullptr) {
        return nullptr;
    }
    configuration->profiles[configuration->profileCount] = profile;
    nameTags(configuration)[configuration->profileCount] = tagOf(0);
    ++configuration->profileCount;
    return profile;
}

void setProfileName(Configuration* configuration, Profile* profile, const char* name) {
    const std::size_t length = strnlen(name, PROFILE_NAME_MAX);
    char field[PROFILE_NAME_MAX + 1] = {};
    std::memcpy(field, name, length);
    std::memcpy(profile->name, field, sizeof field);
    if (configuration == nullptr) {
        return;
    }
    // A profile just added stands in the last slot; any other is looked for.
    int slot = configuration->profileCount - 1;
    while (slot >= 0 && configuration->profiles[slot] != profile) {
        --slot;
    }
    if (slot >= 0) {
        nameTags(configuration)[slot] = tagOf(nameWord(field, length));
    }
}

Profile* findProfile(const Configuration* configuration, const char* name) {
    // A stored name has at most PROFILE_NAME_MAX characters, so a longer one finds nothing.
    const std::size_t length = strnlen(name, PROFILE_NAME_MAX + 1);
    if (length > PROFILE_NAME_MAX || configuration->profileCount == 0) {
        return nullptr;
    }
    const WantedName wanted = wantedName(name, length);
    const NameTag wantedTag = tagOf(wanted.word);
    const NameTag* tags = nameTags(configuration);
    const uint32_t count = configuration->profileCount;
    // Thirty-two tags at a time, compared eight to a vector (GCC's and Clang's vector
    // types: SSE2 on x86-64, plain words elsewhere); only a block in which some tag
    // agrees is looked at tag by tag.
    using TagVector = NameTag __attribute__((vector_size(16)));
    using TagMatches = int16_t __attribute__((vector_size(16)));
    constexpr uint32_t PER_VECTOR = sizeof(TagVector) / sizeof(NameTag);
    constexpr uint32_t BLOCK = 4 * PER_VECTOR;
    TagVector spread;
    for (uint32_t lane = 0; lane < PER_VECTOR; ++lane) {
        spread[lane] = wantedTag;
    }
    // The profile of the lowest slot in [from, to) whose tag and name agree, or nullptr.
    const auto searchSlots = [&](uint32_t from, uint32_t to) -> Profile* {
        for (uint32_t slot = from; slot < to; ++slot) {
            if (tags[slot] == wantedTag && nameEquals(configuration->profiles[slot], wanted)) {
                return configuration->profiles[slot];
            }
        }
        return nullptr;
    };
    uint32_t block = 0;
    for (; block + BLOCK <= count; block += BLOCK) {
        TagMatches agree{};
        for (uint32_t at = block; at < block + BLOCK; at += PER_VECTOR) {
            TagVector group;
            std::memcpy(&group, tags + at, sizeof group);
            agree |= group == spread;
        }
        uint64_t halves[2];
        std::memcpy(halves, &agree, sizeof halves);
        if ((halves[0] | halves[1]) != 0) {
            if (Profile* found = searchSlots(block, block + BLOCK); found != nullptr) {
                return found;
            }
        }
    }
    return searchSlots(block, count);
}

void setBinding(Profile& profile, int binding, uint16_t scanCode) {
    profile.keyMask = static_cast<uint16_t>(profile.keyMask | (1U << binding));
    profile.scanLow[binding] = static_cast<uint8_t>(scanCode & 0xFF);
    profile.scanHigh[binding] = static_cast<uint8_t>(scanCode >> 8);
}

void removeProfile(Configuration* configuration, int index) {
    if (index < 0 || index >= configuration->profileCount) {
        return;
    }
    heapFree(configuration->profiles[index]);
    const int last = configuration->profileCount - 1;
    std::memmove(configuration->profiles + index, configuration->profiles + index + 1,
                 sizeof(Profile*) * static_cast<std::size_t>(last - index));
    NameTag* tags = nameTags(configuration);
    std::memmove(tags + index, tags + index + 1, sizeof(NameTag) * static_cast<std::size_t>(last - index));
    configuration->profiles[last] = nullptr;
    configuration->profileCount = static_cast<uint16_t>(last);
}
