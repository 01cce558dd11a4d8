#include "platform/posix/setonemap.h"

#include <cstring>
#include <initializer_list>

namespace {

// The four rows of character keys as a US keyboard has them: each row's keys have
// consecutive make codes, so a character's place in its row gives its code.
struct KeyRow {
    const char* unshifted;
    const char* shifted;
    uint8_t firstCode;
};

constexpr KeyRow KEY_ROWS[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

struct CharacterKey {
    char32_t character;
    uint8_t code;
};

// Characters that are not found in the rows. A control character goes to the key that
// types it with Ctrl held (Ctrl-Space for NUL, Ctrl-/ for 31), except those that keys
// of their own send: Backspace (8 and 127), Tab, Enter, Escape.
constexpr CharacterKey SPECIAL_CHARACTERS[] = {
    {U' ', 0x39}, {0x00, 0x39}, {0x08, 0x0E}, {0x7F, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C},
    {0x1B, 0x01}, {0x1C, 0x2B}, {0x1D, 0x1B}, {0x1E, 0x07}, {0x1F, 0x35},
};

struct TypedKey {
    TermKeyType type;
    SetOneKey key;
};

constexpr TypedKey TYPED_KEYS[] = {
    {TermKeyType::Up, {0x48, true}},     {TermKeyType::Down, {0x50, true}},     {TermKeyType::Left, {0x4B, true}},
    {TermKeyType::Right, {0x4D, true}},  {TermKeyType::Home, {0x47, true}},     {TermKeyType::End, {0x4F, true}},
    {TermKeyType::PageUp, {0x49, true}}, {TermKeyType::PageDown, {0x51, true}}, {TermKeyType::Insert, {0x52, true}},
    {TermKeyType::Delete, {0x53, true}}, {TermKeyType::BackTab, {0x0F, false}}, {TermKeyType::Begin, {0x4C, false}},
};

// F1..F12.
constexpr uint8_t FUNCTION_KEYS[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

struct KeypadKey {
    char32_t character;
    SetOneKey key;
};

// The keypad's keys, where the terminal tells them apart (keypad application mode).
// The separator is the decimal key of layouts that type a comma there.
constexpr KeypadKey KEYPAD_KEYS[] = {
    {U'0', {0x52, false}}, {U'1', {0x4F, false}}, {U'2', {0x50, false}}, {U'3', {0x51, false}}, {U'4', {0x4B, false}},
    {U'5', {0x4C, false}}, {U'6', {0x4D, false}}, {U'7', {0x47, false}}, {U'8', {0x48, false}}, {U'9', {0x49, false}},
    {U'.', {0x53, false}}, {U'+', {0x4E, false}}, {U'-', {0x4A, false}}, {U'*', {0x37, false}}, {U'=', {0x59, false}},
    {U',', {0x53, false}}, {U'/', {0x35, true}},  {U'\r', {0x1C, true}},
};

}  // namespace

SetOneKey usKeyForCharacter(char32_t character) {
    if (character >= 0x01 && character <= 0x1A && character != 0x08 && character != 0x09 && character != 0x0D) {
        character = U'a' + (character - 1);  // Ctrl with a letter
    }
    if (character > 0x20 && character < 0x7F) {
        const char c = static_cast<char>(character);
        for (const KeyRow& row : KEY_ROWS) {
            for (const char* keys : {row.unshifted, row.shifted}) {
                if (const char* place = std::strchr(keys, c)) {
                    return {static_cast<uint8_t>(row.firstCode + (place - keys)), false};
                }
            }
        }
    }
    for (const CharacterKey& special : SPECIAL_CHARACTERS) {
        if (special.character == character) {
            return {special.code, false};
        }
    }
    return NO_SET_ONE_KEY;
}

SetOneKey setOneKeyForTermKey(const TermKey& key) {
    if (key.type == TermKeyType::Character) {
        if (key.keypad) {
            for (const KeypadKey& keypadKey : KEYPAD_KEYS) {
                if (keypadKey.character == key.character) {
                    return keypadKey.key;
                }
            }
        }
        return usKeyForCharacter(key.character);
    }
    if (key.type == TermKeyType::Function) {
        if (key.function >= 1 && key.function <= sizeof FUNCTION_KEYS) {
            return {FUNCTION_KEYS[key.function - 1], false};
        }
        return NO_SET_ONE_KEY;
    }
    for (const TypedKey& typed : TYPED_KEYS) {
        if (typed.type == key.type) {
            return typed.key;
        }
    }
    return NO_SET_ONE_KEY;
}

std::size_t setOneMakeBytes(SetOneKey key, uint8_t* out) {
    if (key.code == 0) {
        return 0;
    }
    std::size_t count = 0;
    if (key.extended) {
        out[count++] = SET_ONE_EXTENDED;
    }
    out[count++] = key.code;
    return count;
}

std::size_t setOneBreakBytes(SetOneKey key, uint8_t* out) {
    const std::size_t count = setOneMakeBytes(key, out);
    if (count > 0) {
        out[count - 1] |= SET_ONE_BREAK;
    }
    return count;
}
