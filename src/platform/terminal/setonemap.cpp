#include "platform/terminal/setonemap.h"

#include <cstring>
#include <initializer_list>

#include "platform/terminal/keytable.h"

namespace {

// The four rows of character keys as a US keyboard has them: each row's keys have
// consecutive make codes, so a character's place in its row gives its code.
struct KeyRow {
    const char* unshifted;
    const char* shifted;
    uint8_t firstCode;
};

constexpr KeyRow keyRows[] = {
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
constexpr CharacterKey specialCharacters[] = {
    {U' ', 0x39}, {0x00, 0x39}, {0x08, 0x0E}, {0x7F, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C},
    {0x1B, 0x01}, {0x1C, 0x2B}, {0x1D, 0x1B}, {0x1E, 0x07}, {0x1F, 0x35},
};

}  // namespace

SetOneKey usKeyForCharacter(char32_t character) {
    if (character >= 0x01 && character <= 0x1A && character != 0x08 && character != 0x09 && character != 0x0D) {
        character = U'a' + (character - 1);  // Ctrl with a letter
    }
    if (character > 0x20 && character < 0x7F) {
        const char c = static_cast<char>(character);
        for (const KeyRow& row : keyRows) {
            for (const char* keys : {row.unshifted, row.shifted}) {
                if (const char* place = std::strchr(keys, c)) {
                    return {static_cast<uint8_t>(row.firstCode + (place - keys)), false};
                }
            }
        }
    }
    for (const CharacterKey& special : specialCharacters) {
        if (special.character == character) {
            return {special.code, false};
        }
    }
    return NO_SET_ONE_KEY;
}

SetOneKey setOneKeyForTermKey(const TermKey& key) {
    if (key.type == TermKeyType::Character) {
        if (const KeypadIdentity* keypad = key.keypad ? keypadByCharacter(key.character) : nullptr; keypad != nullptr) {
            return keypad->setOne;
        }
        return usKeyForCharacter(key.character);
    }
    return key.identity != nullptr ? key.identity->setOne : NO_SET_ONE_KEY;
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
