// The profile keys prepared for the reader's lookup: each key and each word of its
// values in small letters, the key the editor writes after it, and a hash of the keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "config/options.h"
#include "config/textcompare.h"

// The longest word of the INI vocabulary ("ScreenUpdate") and a terminator, with room.
constexpr std::size_t WORD_BYTES = 15;

// A word of the INI vocabulary prepared for lookup, in small letters: a text equals it
// without regard to case when it has the same length and each character, in small
// letters, is the word's. This is what compareNoCase answers 0 for, done in line.
struct Word {
    char lower[WORD_BYTES];
    uint8_t length;
};

// Whether text, of length characters and no terminator among them, equals word without
// regard to the case of letters. The last character is looked at first: the words of a
// table differ there more often than at the start ("KEY_A", "KEY_B", ...).
// spelled is the word as the tables spell it, which is how the editor writes it: a text
// spelled so is taken with one comparison of its bytes.
inline bool equalsWord(const Word& word, const char* spelled, const char* text, std::size_t length) {
    if (word.length != length) {
        return false;
    }
    if (std::memcmp(text, spelled, length) == 0) {
        return true;
    }
    if (lowerAscii(text[length - 1]) != word.lower[length - 1]) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (lowerAscii(text[i]) != word.lower[i]) {
            return false;
        }
    }
    return true;
}

// The options whose values are words of their own table; a binding's name is looked up
// as the binding keys are. The tables are told apart by their words, not their
// addresses, which not every compiler compares in a constant expression.
constexpr bool hasValueWords(const ProfileOption& option) {
    return option.kind == OPTION_WORD && std::string_view(option.words[0]) != std::string_view(bindingKeyNames[0]);
}

// The words read for each such option, firstWord to lastWord, one after the other: the
// tables live in the DOS build's one data segment, beside the profiles.
constexpr std::size_t VALUE_WORD_COUNT = [] {
    std::size_t count = 0;
    for (const ProfileOption& option : profileOptions) {
        count += hasValueWords(option) ? option.lastWord - option.firstWord + 1U : 0U;
    }
    return count;
}();

// Filled in at start, with profileKeys.
extern std::array<Word, VALUE_WORD_COUNT> valueWords;

// A profile option as the lookup uses it: its key and, for a word, its value table.
constexpr uint8_t NO_NEXT_KEY = 0xFF;

struct ProfileKey {
    Word name;
    const ProfileOption* option;
    // For an option with words of its own: where its first word read stands in
    // valueWords.
    uint8_t firstValue;
    uint8_t next;  // the index of the key whose line the editor writes after this one's
};

constexpr std::size_t PROFILE_KEY_COUNT = PROFILE_OPTION_COUNT;

// The profile keys in the order in which a key is compared, the option table's.
extern const std::array<ProfileKey, PROFILE_KEY_COUNT> profileKeys;

// The key of a profile's first written line.
extern const ProfileKey* const firstKey;

// The prepared word of an option with words of its own, firstWord to lastWord.
inline const Word& valueWord(const ProfileKey& key, int word) {
    return valueWords[key.firstValue + static_cast<std::size_t>(word - key.option->firstWord)];
}

// The profile key that text, length characters with no terminator among them, names
// without regard to case; nullptr for none.
const ProfileKey* findProfileKey(const char* key, std::size_t length);

// The binding a value of a binding-naming option names, length characters at text,
// found as the binding keys are, in the hash; -1 for a name outside the option's words.
int bindingNamed(const ProfileOption& option, const char* text, std::size_t length);
