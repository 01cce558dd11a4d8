#include "config/configuration.h"

#include <cstring>
#include <limits>

#include "platform/heap.h"

namespace {

constexpr uint32_t CAPACITY_LIMIT = std::numeric_limits<uint16_t>::max();

// Makes room for one more slot. False when the capacity cannot grow (out of memory, or
// past what 16 bits can count); the table and the capacity are then unchanged.
bool growTable(Configuration* configuration) {
    const uint32_t newCapacity = uint32_t{configuration->profileCapacity} + PROFILE_GROWTH;
    if (newCapacity > CAPACITY_LIMIT) {
        return false;
    }
    if (newCapacity > configuration->storageSlots) {
        uint32_t slots =
            configuration->storageSlots < PROFILE_GROWTH ? PROFILE_GROWTH : configuration->storageSlots * 2;
        if (slots > CAPACITY_LIMIT) {
            slots = CAPACITY_LIMIT - CAPACITY_LIMIT % PROFILE_GROWTH;
        }
        void* grown = heapResize(configuration->profiles, sizeof(Profile*) * slots);
        if (grown == nullptr) {
            return false;
        }
        configuration->profiles = static_cast<Profile**>(grown);
        std::memset(configuration->profiles + configuration->storageSlots, 0,
                    sizeof(Profile*) * (slots - configuration->storageSlots));
        configuration->storageSlots = slots;
    }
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
    ++configuration->profileCount;
    return profile;
}

Profile* findProfile(const Configuration* configuration, const char* name) {
    // A stored name has at most PROFILE_NAME_MAX characters, so a longer one finds nothing.
    const std::size_t length = strnlen(name, PROFILE_NAME_MAX + 1);
    if (length > PROFILE_NAME_MAX) {
        return nullptr;
    }
    // The list screen looks a name up in every profile for each one it makes: the first
    // eight bytes of each name are compared as one word (the name and its terminator,
    // what follows the terminator masked off), with no call per profile.
    static_assert(PROFILE_NAME_MAX == sizeof(uint64_t));
    unsigned char wantedBytes[sizeof(uint64_t)] = {};
    unsigned char maskBytes[sizeof(uint64_t)] = {};
    std::memcpy(wantedBytes, name, length);
    std::memset(maskBytes, 0xFF, length < sizeof maskBytes ? length + 1 : sizeof maskBytes);
    uint64_t wanted = 0;
    uint64_t mask = 0;
    std::memcpy(&wanted, wantedBytes, sizeof wanted);
    std::memcpy(&mask, maskBytes, sizeof mask);
    const bool fullLength = length == PROFILE_NAME_MAX;
    for (uint32_t slot = 0; slot < configuration->profileCount; ++slot) {
        Profile* profile = configuration->profiles[slot];
        uint64_t stored = 0;
        std::memcpy(&stored, profile->name, sizeof stored);
        if ((stored & mask) == wanted && (!fullLength || profile->name[PROFILE_NAME_MAX] == '\0')) {
            return profile;
        }
    }
    return nullptr;
}

void removeProfile(Configuration* configuration, int index) {
    if (index < 0 || index >= configuration->profileCount) {
        return;
    }
    heapFree(configuration->profiles[index]);
    const int last = configuration->profileCount - 1;
    std::memmove(configuration->profiles + index, configuration->profiles + index + 1,
                 sizeof(Profile*) * static_cast<std::size_t>(last - index));
    configuration->profiles[last] = nullptr;
    configuration->profileCount = static_cast<uint16_t>(last);
}
