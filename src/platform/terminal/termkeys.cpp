#include "platform/terminal/termkeys.h"

#include <algorithm>
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/hosted/cp437.h"
#include "platform/terminal/keytable.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr char32_t DELETE_CHARACTER = 127;
constexpr uint8_t DOS_BACKSPACE = 8;
constexpr uint8_t DOS_ENTER = 13;

// A terminfo entry's string for a key of the table.
struct LearnedKey {
    uint8_t length;
    uint8_t bytes[TERM_KEY_LEARNED_MAX_BYTES];
    const KeyIdentity* identity;
};

LearnedKey learnedKeys[TERM_KEY_LEARNED_KEYS];
std::size_t learnedKeyCount = 0;

// The longest learned string that data begins with, or nullptr; *longer tells whether
// all of data is the beginning of a longer learned string (then more bytes may make it).
const LearnedKey* learnedKeyAt(const uint8_t* data, std::size_t length, bool* longer) {
    const LearnedKey* found = nullptr;
    *longer = false;
    for (std::size_t i = 0; i < learnedKeyCount; ++i) {
        const LearnedKey& learned = learnedKeys[i];
        if (length < learned.length) {
            *longer = *longer || std::memcmp(learned.bytes, data, length) == 0;
        } else if (std::memcmp(learned.bytes, data, learned.length) == 0 &&
                   (found == nullptr || learned.length > found->length)) {
            found = &learned;
        }
    }
    return found;
}

// What a DOS keyboard read gives for a character typed on the terminal.
bool dosKeyForCharacter(char32_t character, DosKey* out) {
    if (character == DELETE_CHARACTER) {
        *out = DosKey{DOS_BACKSPACE, false};  // Backspace, whichever byte the terminal sends
        return true;
    }
    if (character == '\n') {
        *out = DosKey{DOS_ENTER, false};  // Enter, as the keypad's Enter comes from some terminals
        return true;
    }
    if (character < 0x80) {
        *out = DosKey{static_cast<uint8_t>(character), false};
        return true;
    }
    const int byte = unicodeToCp437(character);
    if (byte < 0) {
        return false;
    }
    *out = DosKey{static_cast<uint8_t>(byte), false};
    return true;
}

// The key's bytes, and the key a DOS keyboard read gives for it.
std::size_t finish(TermKey* key, const uint8_t* data, std::size_t consumed) {
    key->length = static_cast<uint8_t>(std::min(consumed, TERM_KEY_MAX_BYTES));
    std::memcpy(key->bytes, data, key->length);
    if (key->type == TermKeyType::Character) {
        key->hasDosKey = dosKeyForCharacter(key->character, &key->dos);
    } else if (key->identity != nullptr) {
        key->dos = key->identity->dos;
        key->hasDosKey = key->dos.code != 0;
    }
    return consumed;
}

void clear(TermKey* key, TermKeyType type) {
    key->type = type;
    key->character = 0;
    key->function = 0;
    key->keypad = false;
    key->identity = nullptr;
    key->dos = DosKey{0, false};
    key->hasDosKey = false;
    key->length = 0;
}

// A key of the table; nothing for nullptr, which leaves an unknown sequence.
void name(TermKey* key, const KeyIdentity* identity) {
    if (identity != nullptr) {
        key->type = identity->type;
        key->function = identity->function;
        key->identity = identity;
    }
}

std::size_t lone(TermKey* key, const uint8_t* data, char32_t character) {
    clear(key, TermKeyType::Character);
    key->character = character;
    return finish(key, data, 1);
}

// The first decimal parameter (what follows a ':' or the first ';' is not looked at),
// capped so that overlong numbers cannot overflow.
unsigned firstParameter(const uint8_t* begin, const uint8_t* end) {
    unsigned value = 0;
    for (const uint8_t* p = begin; p < end && *p != ';' && *p != ':'; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = std::min(value * 10 + (*p - '0'), 100000U);
        }
    }
    return value;
}

std::size_t decodeCsi(const uint8_t* data, std::size_t length, bool final, TermKey* key) {
    // data[0] is ESC, data[1] is '['.
    if (length >= 3 && data[2] == '[') {
        // The Linux console's function keys: ESC [ [ letter.
        if (length < 4) {
            return final ? lone(key, data, ESC) : 0;
        }
        clear(key, TermKeyType::Unknown);
        name(key, keyByConsoleLetter(static_cast<char>(data[3])));
        return finish(key, data, 4);
    }
    std::size_t i = 2;
    const std::size_t parametersStart = i;
    while (i < length && data[i] >= 0x30 && data[i] <= 0x3F) {
        ++i;
    }
    const std::size_t parametersEnd = i;
    while (i < length && data[i] >= 0x20 && data[i] <= 0x2F) {
        ++i;
    }
    if (i == length) {
        return final ? lone(key, data, ESC) : 0;
    }
    const uint8_t last = data[i];
    clear(key, TermKeyType::Unknown);
    if (last < 0x40 || last > 0x7E) {
        // Not a well-formed sequence: give up on it up to the offending byte.
        return finish(key, data, i);
    }
    const std::size_t consumed = i + 1;
    const bool privateParameters = parametersEnd > parametersStart && data[parametersStart] >= 0x3C;
    if (privateParameters || parametersEnd != i) {
        return finish(key, data, consumed);  // answers to queries, kitty's forms and the like
    }
    name(key, last == '~' ? keyByTilde(firstParameter(data + parametersStart, data + parametersEnd), true)
                          : keyByLetter(static_cast<char>(last)));
    return finish(key, data, consumed);
}

std::size_t decodeSs3(const uint8_t* data, std::size_t length, bool final, TermKey* key) {
    // data[0] is ESC, data[1] is 'O'.
    if (length < 3) {
        return final ? lone(key, data, ESC) : 0;
    }
    const char letter = static_cast<char>(data[2]);
    clear(key, TermKeyType::Unknown);
    if (const KeyIdentity* identity = keyByLetter(letter); identity != nullptr) {
        name(key, identity);
        return finish(key, data, 3);
    }
    // The keypad in application mode: the character the key types, marked as the keypad's.
    if (const KeypadIdentity* keypad = keypadByLetter(letter); keypad != nullptr) {
        key->type = TermKeyType::Character;
        key->character = static_cast<unsigned char>(keypad->character);
        key->keypad = true;
    }
    return finish(key, data, 3);
}

std::size_t decodeUtf8(const uint8_t* data, std::size_t length, bool final, TermKey* key) {
    const std::size_t need = utf8SequenceLength(data[0]);
    if (need == 0) {
        return lone(key, data, 0xFFFD);
    }
    const std::size_t available = std::min(need, length);
    for (std::size_t i = 1; i < available; ++i) {
        if ((data[i] & 0xC0) != 0x80) {
            return lone(key, data, 0xFFFD);
        }
    }
    if (length < need) {
        return final ? lone(key, data, 0xFFFD) : 0;
    }
    char32_t c = data[0] & (0x7F >> need);
    for (std::size_t i = 1; i < need; ++i) {
        c = (c << 6) | (data[i] & 0x3F);
    }
    clear(key, TermKeyType::Character);
    key->character = c;
    return finish(key, data, need);
}

// The key at the start of data in the common forms, without the entry's strings.
std::size_t decodeCommonForms(const uint8_t* data, std::size_t length, bool final, TermKey* key) {
    if (data[0] == ESC) {
        if (length == 1) {
            return final ? lone(key, data, ESC) : 0;
        }
        if (data[1] == '[') {
            return decodeCsi(data, length, final, key);
        }
        if (data[1] == 'O') {
            return decodeSs3(data, length, final, key);
        }
        return lone(key, data, ESC);  // Escape, and whatever follows is a key of its own
    }
    if (data[0] >= 0x80) {
        return decodeUtf8(data, length, final, key);
    }
    return lone(key, data, data[0]);
}

}  // namespace

void learnTerminfoKeys(const char* (*capability)(const char* name)) {
    forgetTerminfoKeys();
    for (std::size_t row = 0; row < keyIdentityCount() && learnedKeyCount < TERM_KEY_LEARNED_KEYS; ++row) {
        const KeyIdentity& identity = keyIdentity(row);
        const char* text = identity.terminfoName != nullptr ? capability(identity.terminfoName) : nullptr;
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        if (length < 2 || length > TERM_KEY_LEARNED_MAX_BYTES || static_cast<uint8_t>(text[0]) != ESC) {
            continue;
        }
        LearnedKey& learned = learnedKeys[learnedKeyCount++];
        learned.length = static_cast<uint8_t>(length);
        std::memcpy(learned.bytes, text, length);
        learned.identity = &identity;
    }
}

void forgetTerminfoKeys() { learnedKeyCount = 0; }

std::size_t decodeTermKey(const uint8_t* data, std::size_t length, bool final, TermKey* key) {
    if (length == 0) {
        return 0;
    }
    bool longer = false;
    // Every learned string begins with ESC: a character needs no search.
    const LearnedKey* learned = data[0] == ESC ? learnedKeyAt(data, length, &longer) : nullptr;
    if (longer && !final) {
        return 0;  // the entry's string for a key may be on its way
    }
    const std::size_t common = decodeCommonForms(data, length, final, key);
    if (common == 0 || learned == nullptr || learned->length < common) {
        return common;
    }
    clear(key, TermKeyType::Unknown);
    name(key, learned->identity);
    return finish(key, data, learned->length);
}
