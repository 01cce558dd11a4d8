#include "config/configuration.h"

#include <cstring>
#include <limits>

#include "config/nameindex.h"
#include "config/textcompare.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t CAPACITY_LIMIT = std::numeric_limits<uint16_t>::max();
static_assert(PROFILE_CEILING == CAPACITY_LIMIT - CAPACITY_LIMIT % PROFILE_GROWTH);

// Beside each slot the table keeps its profile's name tag (see nameindex.h). The tags
// follow the slots in the table's own block: nothing is allocated for them.
// A slot holds a pointer to its profile.
constexpr std::size_t POINTER_BYTES = sizeof(Profile*);  // NOLINT(bugprone-sizeof-expression)
constexpr std::size_t SLOT_BYTES = POINTER_BYTES + sizeof(NameTag);

NameTag* nameTags(const Configuration* configuration) {
    return reinterpret_cast<NameTag*>(configuration->profiles + configuration->storageSlots);
}

// The slots the table's storage grows to from oldSlots: by half again, at least by
// PROFILE_GROWTH, a multiple of it, within what 16 bits count. Growing by half rather
// than doubling keeps the storage a table has and does not use small, which is what
// limits the profiles the DOS heap holds, while adding n profiles still costs O(n)
// copies in all.
uint32_t nextStorage(uint32_t oldSlots) {
    uint32_t slots = oldSlots + oldSlots / 2;
    slots = (slots + PROFILE_GROWTH - 1) / PROFILE_GROWTH * PROFILE_GROWTH;
    if (slots < oldSlots + PROFILE_GROWTH) {
        slots = oldSlots + PROFILE_GROWTH;
    }
    return slots > PROFILE_CEILING ? PROFILE_CEILING : slots;
}

std::size_t tableBlockBytes(uint32_t slots) { return slots == 0 ? 0 : heapBlockBytes(SLOT_BYTES * slots); }

// Makes room for one more slot. False when the capacity cannot grow (out of memory, or
// past what 16 bits can count); the table and the capacity are then unchanged.
bool growTable(Configuration* configuration) {
    const uint32_t newCapacity = uint32_t{configuration->profileCapacity} + PROFILE_GROWTH;
    if (newCapacity > CAPACITY_LIMIT) {
        return false;
    }
    if (newCapacity > configuration->storageSlots) {
        const uint32_t oldSlots = configuration->storageSlots;
        const uint32_t slots = nextStorage(oldSlots);
        void* grown = heapResize(configuration->profiles, SLOT_BYTES * slots);
        if (grown == nullptr) {
            return false;
        }
        // The tags move up behind the longer run of slots.
        auto* bytes = static_cast<unsigned char*>(grown);
        std::memmove(bytes + POINTER_BYTES * slots, bytes + POINTER_BYTES * oldSlots, sizeof(NameTag) * oldSlots);
        configuration->profiles = static_cast<Profile**>(grown);
        configuration->storageSlots = slots;
    }
    // Only the slots the capacity now counts are made empty: the storage beyond them is
    // not touched until it is needed, so it takes no memory.
    std::memset(configuration->profiles + configuration->profileCapacity, 0, POINTER_BYTES * PROFILE_GROWTH);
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
    nameTags(configuration)[configuration->profileCount] = nameTag("", 0);
    ++configuration->profileCount;
    return profile;
}

namespace {

// The name's first PROFILE_NAME_MAX characters into the record, the rest of the field
// zero; answers their count.
std::size_t storeName(Profile* profile, const char* name) {
    const std::size_t length = strnlen(name, PROFILE_NAME_MAX);
    char field[PROFILE_NAME_MAX + 1] = {};
    std::memcpy(field, name, length);
    __builtin_memcpy(profile->name, field, sizeof field);  // in line, also where memcpy is no builtin
    return length;
}

}  // namespace

// Most names differ from it in the first letter.
bool isDefaultName(const char* name) {
    return lowerAscii(name[0]) == DEFAULT_PROFILE_NAME[0] && compareNoCase(name, DEFAULT_PROFILE_NAME) == 0;
}

void setProfileNameAt(Configuration* configuration, uint32_t slot, const char* name) {
    Profile* profile = configuration->profiles[slot];
    const bool wasDefault = isDefaultName(profile->name);
    const std::size_t length = storeName(profile, name);
    nameTags(configuration)[slot] = nameTag(profile->name, length);
    const bool isDefault = isDefaultName(profile->name);
    configuration->defaultNamed = configuration->defaultNamed + (isDefault ? 1U : 0U) - (wasDefault ? 1U : 0U);
}

void setProfileName(Configuration* configuration, Profile* profile, const char* name) {
    if (configuration == nullptr) {
        storeName(profile, name);
        return;
    }
    // A profile just added stands in the last slot; any other is looked for.
    int slot = configuration->profileCount - 1;
    while (slot >= 0 && configuration->profiles[slot] != profile) {
        --slot;
    }
    if (slot >= 0) {
        setProfileNameAt(configuration, static_cast<uint32_t>(slot), name);
    } else {
        storeName(profile, name);
    }
}

Profile* findProfile(const Configuration* configuration, const char* name) {
    // A stored name has at most PROFILE_NAME_MAX characters, so a longer one finds nothing.
    const std::size_t length = strnlen(name, PROFILE_NAME_MAX + 1);
    if (length > PROFILE_NAME_MAX || configuration->profileCount == 0) {
        return nullptr;
    }
    const WantedName wanted = wantedName(name, length);
    const NameTag* tags = nameTags(configuration);
    const uint32_t count = configuration->profileCount;
    for (uint32_t slot = nextTagMatch(tags, 0, count, wanted.tag); slot < count;
         slot = nextTagMatch(tags, slot + 1, count, wanted.tag)) {
        if (nameEquals(configuration->profiles[slot]->name, wanted)) {
            return configuration->profiles[slot];
        }
    }
    return nullptr;
}

int bindingWithSameCode(const Profile& profile, int binding) {
    if ((profile.keyMask & (1U << binding)) == 0) {
        return -1;
    }
    for (int other = 0; other < BINDING_COUNT; ++other) {
        if (other != binding && (profile.keyMask & (1U << other)) != 0 &&
            profile.scanLow[other] == profile.scanLow[binding] &&
            profile.scanHigh[other] == profile.scanHigh[binding]) {
            return other;
        }
    }
    return -1;
}

void removeProfile(Configuration* configuration, int index) {
    if (index < 0 || index >= configuration->profileCount) {
        return;
    }
    if (isDefaultName(configuration->profiles[index]->name)) {
        --configuration->defaultNamed;
    }
    heapFree(configuration->profiles[index]);
    const int last = configuration->profileCount - 1;
    std::memmove(configuration->profiles + index, configuration->profiles + index + 1,
                 POINTER_BYTES * static_cast<std::size_t>(last - index));
    NameTag* tags = nameTags(configuration);
    std::memmove(tags + index, tags + index + 1, sizeof(NameTag) * static_cast<std::size_t>(last - index));
    configuration->profiles[last] = nullptr;
    configuration->profileCount = static_cast<uint16_t>(last);
}

// A load allocates the profiles one after the other, and the table's storage grows
// whenever a profile finds it full: the grown table is allocated above everything, the
// old one freed below, where the next profiles fill it, less what is too small for one
// more. The peak is either at one of those moves (both tables held) or at the end.
// No table holds more than PROFILE_CEILING profiles: a load of more takes more than any
// heap has.
std::size_t loadPeakBytes(std::size_t reserve, uint32_t profileCount) {
    if (profileCount > PROFILE_CEILING) {
        return SIZE_MAX;
    }
    const std::size_t profileBytes = heapBlockBytes(sizeof(Profile));
    std::size_t leftOver = 0;  // what the old tables left that no profile fills
    std::size_t peak = 0;
    uint32_t slots = 0;
    while (slots < profileCount) {
        const uint32_t grown = nextStorage(slots);
        const std::size_t moving =
            reserve + profileBytes * slots + leftOver + tableBlockBytes(slots) + tableBlockBytes(grown);
        peak = moving > peak ? moving : peak;
        if (slots > 0) {
            leftOver += tableBlockBytes(slots) % profileBytes;
        }
        slots = grown;
    }
    const std::size_t end = reserve + profileBytes * profileCount + leftOver + tableBlockBytes(slots);
    // One profile's room more, for blocks the allocator rounds or splits otherwise.
    return (end > peak ? end : peak) + profileBytes;
}

std::size_t profileHeapBytes(const Configuration* configuration) {
    return heapBlockBytes(sizeof(Profile)) * configuration->profileCount + tableBlockBytes(configuration->storageSlots);
}

bool loadWouldFit(const Configuration* configuration, uint32_t profileCount) {
    return loadPeakBytes(configuration->loadReserve, profileCount) <= heapUse().size;
}
