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
        uint32_t slots = configuration->storageSlots < PROFILE_GROWTH ? PROFILE_GROWTH : configuration->storageSlots * 2;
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

Configuration* newConfiguration() {
    return static_cast<Configuration*>(heapAllocateZeroed(sizeof(Configuration)));
}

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
    for (uint32_t slot = 0; slot < configuration->profileCount; ++slot) {
        Profile* profile = configuration->profiles[slot];
        if (std::strcmp(profile->name, name) == 0) {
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
