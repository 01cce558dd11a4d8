#include "platform/terminal/kittykeys.h"

#include <cstring>

#include "platform/terminal/keytable.h"
#include "platform/terminal/setonemap.h"

namespace {

constexpr uint32_t KEY_NUMBER_LIMIT = 0x10FFFF;
constexpr uint32_t PRINT_SCREEN = 57361;
constexpr uint32_t PAUSE = 57362;
constexpr uint32_t FIRST_PRIVATE_USE = 57344;

struct NumberedKey {
    uint32_t number;
    SetOneKey key;
};

// The functional keys that have numbers of their own ("CSI number u").
// clang-format off
constexpr NumberedKey functionalKeys[] = {  // the keypad's are in the key table
    {57358, {0x3A, false}}, {57359, {0x46, false}}, {57360, {0x45, false}},  // Caps, Scroll, Num Lock
    {57363, {0x5D, true}},                                                    // Menu
    {57430, {0x22, true}},  {57432, {0x24, true}},                           // media Play/Pause, Stop
    {57435, {0x19, true}},  {57436, {0x10, true}},                           // media Next, Previous
    {57438, {0x2E, true}},  {57439, {0x30, true}},  {57440, {0x20, true}},   // volume down, up, mute
    {57441, {0x2A, false}}, {57442, {0x1D, false}},                          // left Shift, Ctrl
    {57443, {0x38, false}}, {57444, {0x5B, true}},                           // left Alt, Super
    {57447, {0x36, false}}, {57448, {0x1D, true}},                           // right Shift, Ctrl
    {57449, {0x38, true}},  {57450, {0x5C, true}},                           // right Alt, Super
    {57453, {0x38, true}},                                                    // AltGr (ISO level 3 shift)
};
// clang-format on

// Print Screen and Pause send sequences of their own on a PC keyboard.
constexpr uint8_t PRINT_SCREEN_MAKE[] = {0xE0, 0x2A, 0xE0, 0x37};
constexpr uint8_t PRINT_SCREEN_BREAK[] = {0xE0, 0xB7, 0xE0, 0xAA};
constexpr uint8_t PAUSE_MAKE[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};  // and nothing on release

template <std::size_t N>
SetOneKey findNumbered(const NumberedKey (&table)[N], uint32_t number) {
    for (const NumberedKey& entry : table) {
        if (entry.number == number) {
            return entry.key;
        }
    }
    return NO_SET_ONE_KEY;
}

SetOneKey setOneKeyForEvent(const KittyKeyEvent& event) {
    if (event.final == 'u' || (event.final == '~' && event.key >= FIRST_PRIVATE_USE)) {
        const uint32_t key = event.baseKey != 0 ? event.baseKey : event.key;
        if (key < 0x80) {
            return usKeyForCharacter(key);
        }
        if (const KeypadIdentity* keypad = keypadByKittyNumber(key); keypad != nullptr) {
            return keypad->setOne;
        }
        return findNumbered(functionalKeys, key);
    }
    // Kitty sends Home and End as 7 and 8 only.
    const KeyIdentity* identity = event.final == '~' ? keyByTilde(event.key, false) : keyByLetter(event.final);
    return identity != nullptr ? identity->setOne : NO_SET_ONE_KEY;
}

// Up to `limit` colon-separated numbers of one field; an empty one stays 0. Answers
// false for anything but digits and colons, or a number out of range.
bool parseField(const char* begin, const char* end, uint32_t* numbers, std::size_t limit) {
    std::size_t index = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p == ':') {
            if (++index >= limit) {
                return false;
            }
        } else if (*p >= '0' && *p <= '9') {
            numbers[index] = numbers[index] * 10 + static_cast<uint32_t>(*p - '0');
            if (numbers[index] > KEY_NUMBER_LIMIT) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

bool isKittyFinal(char final) { return final == 'u' || final == '~' || keyByLetter(final) != nullptr; }

}  // namespace

bool parseKittyKeyEvent(const char* bytes, std::size_t length, KittyKeyEvent* event) {
    if (length < 3 || bytes[0] != '\x1b' || bytes[1] != '[' || !isKittyFinal(bytes[length - 1])) {
        return false;
    }
    const char* const end = bytes + length - 1;
    // Fields: key[:shifted[:base]] ; modifiers[:event] ; text
    uint32_t keys[3] = {0, 0, 0};
    uint32_t modifiers[2] = {0, 0};
    const char* fieldStart = bytes + 2;
    int field = 0;
    for (const char* p = fieldStart;; ++p) {
        if (p == end || *p == ';') {
            bool ok = true;
            if (field == 0) {
                ok = parseField(fieldStart, p, keys, 3);
            } else if (field == 1) {
                ok = parseField(fieldStart, p, modifiers, 2);
            }  // the text field is not looked at
            if (!ok || field > 2) {
                return false;
            }
            if (p == end) {
                break;
            }
            ++field;
            fieldStart = p + 1;
        }
    }
    const char final = *end;
    if (final == 'u' && keys[0] == 0) {
        return false;  // text without a key
    }
    if (final != 'u' && final != '~' && keys[0] > 1) {
        return false;  // the letter forms carry only 1
    }
    if (modifiers[0] > 256 || modifiers[1] > 3) {
        return false;
    }
    event->final = final;
    event->key = final == 'u' || final == '~' ? keys[0] : 1;
    event->baseKey = keys[2];
    event->type = modifiers[1] == 0 ? KittyEventType::Press : static_cast<KittyEventType>(modifiers[1]);
    return true;
}

bool sameKittyKey(const KittyKeyEvent& a, const KittyKeyEvent& b) { return a.final == b.final && a.key == b.key; }

std::size_t kittyEventSetOneBytes(const KittyKeyEvent& event, uint8_t* out) {
    const bool release = event.type == KittyEventType::Release;
    if (event.final == 'u' && event.key == PRINT_SCREEN) {
        std::memcpy(out, release ? PRINT_SCREEN_BREAK : PRINT_SCREEN_MAKE, sizeof PRINT_SCREEN_MAKE);
        return sizeof PRINT_SCREEN_MAKE;
    }
    if (event.final == 'u' && event.key == PAUSE) {
        if (release) {
            return 0;
        }
        std::memcpy(out, PAUSE_MAKE, sizeof PAUSE_MAKE);
        return sizeof PAUSE_MAKE;
    }
    const SetOneKey key = setOneKeyForEvent(event);
    return release ? setOneBreakBytes(key, out) : setOneMakeBytes(key, out);
}
