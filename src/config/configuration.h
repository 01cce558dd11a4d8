// The loaded configuration: the main section's LogFile and a growable table of profiles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/vocabulary.h"

// Presence bits of the touch-pad options in Profile::tpmMask.
inline constexpr uint16_t TPM_TAP = 1;
inline constexpr uint16_t TPM_SCROLL = 2;
inline constexpr uint16_t TPM_RIGHT = 4;
inline constexpr uint16_t TPM_LEFT = 8;

struct Profile {
    uint16_t keyMask;    // bit b set: binding b has a scan code
    uint16_t tpmMask;    // TPM_TAP, TPM_SCROLL, TPM_RIGHT, TPM_LEFT
    uint8_t updateMode;  // 0 not set, 1 "15FPS", 2 "30FPS", 3 "60FPS"
    uint8_t scaleMode;   // 0 not set, 1 "Zoom", 2 "Scale", 3 "Jitter"
    uint8_t scanLow[BINDING_COUNT];
    uint8_t scanHigh[BINDING_COUNT];  // 0xE0 for an extended key, else 0
    uint8_t tpmScroll;                // 0 or 1, with TPM_SCROLL
    uint8_t tpmTap;                   // 0 or 1, with TPM_TAP
    uint8_t tpmRight;                 // binding number 0..11, with TPM_RIGHT
    uint8_t tpmLeft;                  // binding number 0..11, with TPM_LEFT
    char name[PROFILE_NAME_MAX + 1];
};

struct Configuration {
    uint16_t profileCount;
    uint16_t profileCapacity;  // slots in the table, a multiple of PROFILE_GROWTH
    Profile** profiles;        // profileCapacity slots; slots from profileCount on are empty
    char logFile[LOG_FILE_MAX + 1];
    // Slots actually allocated under the table. The table grows geometrically beneath
    // the capacity above, so that adding n profiles costs O(n) copies in all. The same
    // block holds, after the slots, one name tag per slot.
    uint32_t storageSlots;
    // The heap the reader held beside the profiles and their table while it read this
    // configuration's file (the record, the open files): 0 for one not read from a file.
    uint32_t loadReserve;
    // How many profiles are named "default" in some mix of capitals, kept by every
    // change of a name: the profile that must stay is known without a look at the others.
    uint32_t defaultNamed;
};

// A new configuration with no profiles, or nullptr when memory is exhausted.
Configuration* newConfiguration();
// Releases every profile, the table and the record; nullptr is ignored.
void freeConfiguration(Configuration* configuration);
// Appends a profile with every field zero, or answers nullptr when memory is exhausted
// or the table cannot grow within its 16-bit capacity.
Profile* addProfile(Configuration* configuration);
// Gives a profile of the configuration the name's first PROFILE_NAME_MAX characters at
// most, the rest of the field zero. Every name is set through here: the table keeps a
// tag of each name, which findProfile reads before it reads any record, and the count of
// names that are "default" in any case. A profile that is in no configuration
// (configuration nullptr, or not one of its profiles) only gets the name. The profile
// just added (the last slot) is found at once; any other is looked for among the slots:
// where its slot is known, setProfileNameAt names it in constant time.
void setProfileName(Configuration* configuration, Profile* profile, const char* name);
// The same for the profile in slot (below profileCount).
void setProfileNameAt(Configuration* configuration, uint32_t slot, const char* name);
// Whether name (a name field) is "default" in some mix of capitals.
bool isDefaultName(const char* name);
// The first profile whose name equals name exactly, or nullptr.
Profile* findProfile(const Configuration* configuration, const char* name);
// Gives binding (0 to BINDING_COUNT - 1) the scan code: its low byte, its high byte (0xE0
// for an extended key, else 0) and the mark that it has one. Inline: a load sets every
// binding of every profile.
inline void setBinding(Profile& profile, int binding, uint16_t scanCode) {
    profile.keyMask = static_cast<uint16_t>(profile.keyMask | (1U << binding));
    profile.scanLow[binding] = static_cast<uint8_t>(scanCode & 0xFF);
    profile.scanHigh[binding] = static_cast<uint8_t>(scanCode >> 8);
}
// The first binding but binding, in binding order, that holds the same scan code as
// binding, or -1; a binding without a scan code matches none.
int bindingWithSameCode(const Profile& profile, int binding);
// Removes and releases the profile in slot index; an index out of range does nothing.
void removeProfile(Configuration* configuration, int index);

// The most profiles a configuration holds: the largest multiple of PROFILE_GROWTH that
// its 16-bit capacity counts. The heap may hold fewer (see loadPeakBytes).
inline constexpr uint32_t PROFILE_CEILING = 65532;

// The most heap a load of a file of profileCount profiles takes at any moment: reserve
// (what the reader holds beside the profiles and the table) and the profiles and the
// table as they grow one after the other in one heap, with the old blocks the table
// leaves behind when it moves. SIZE_MAX past PROFILE_CEILING, which no load reaches.
std::size_t loadPeakBytes(std::size_t reserve, uint32_t profileCount);
// The heap the profiles and their table take.
std::size_t profileHeapBytes(const Configuration* configuration);
// Whether a file of this configuration with profileCount profiles would load again in
// a heap of the size this one has: what the profile list asks before it makes a profile,
// so that nothing it saves is too large for the next start.
bool loadWouldFit(const Configuration* configuration, uint32_t profileCount);
