// Key events of the kitty keyboard protocol ("CSI key:shifted:base ; mods:event u",
// "CSI number ; mods:event ~" and "CSI 1 ; mods:event A..S") and the PC scan codes
// (set 1) of the keys they name. Pure code.
#pragma once

#include <cstddef>
#include <cstdint>

// Progressive enhancement flags.
inline constexpr int KITTY_DISAMBIGUATE = 1;
inline constexpr int KITTY_EVENT_TYPES = 2;
inline constexpr int KITTY_ALTERNATE_KEYS = 4;
inline constexpr int KITTY_ALL_KEYS_AS_ESCAPES = 8;

enum class KittyEventType : uint8_t { Press = 1, Repeat = 2, Release = 3 };

struct KittyKeyEvent {
    char final;        // 'u', '~', or the letter of the "CSI 1 ; mods X" form
    uint32_t key;      // 'u': the key's code point or functional number; '~': the number; letters: 1
    uint32_t baseKey;  // the key's place on a standard PC keyboard; 0 when not reported
    KittyEventType type;
};

// Parses one complete escape sequence; false when it is not a kitty key event.
bool parseKittyKeyEvent(const char* bytes, std::size_t length, KittyKeyEvent* event);

// Whether two events are of the same physical key.
bool sameKittyKey(const KittyKeyEvent& a, const KittyKeyEvent& b);

// The set-1 bytes of the event into out (SET_ONE_MAX_BYTES): the make bytes for a press
// and again for a repeat, the break bytes for a release. The base-layout key is taken
// over the key's code point. Answers the count, 0 for a key without a code.
std::size_t kittyEventSetOneBytes(const KittyKeyEvent& event, uint8_t* out);
