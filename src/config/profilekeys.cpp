#include "config/profilekeys.h"

#include <string>

namespace {

// Every key and every word of a value table fits a Word.
constexpr bool wordsFit() {
    const auto fits = [](const char* text) { return std::char_traits<char>::length(text) < WORD_BYTES; };
    for (const ProfileOption& option : profileOptions) {
        if (!fits(option.key)) {
            return false;
        }
        for (int word = option.firstWord; option.kind == OPTION_WORD && word <= option.lastWord; ++word) {
            if (!fits(option.words[word])) {
                return false;
            }
        }
    }
    return true;
}
static_assert(wordsFit(), "a key or value word outgrows Word");

Word prepareWord(const char* text) {
    Word word{};
    word.length = static_cast<uint8_t>(std::strlen(text));
    for (std::size_t i = 0; i < word.length && i < WORD_BYTES - 1; ++i) {
        word.lower[i] = lowerAscii(text[i]);
    }
    return word;
}

// The profile keys and the words of their values.
std::array<ProfileKey, PROFILE_KEY_COUNT> prepareProfileKeys() {
    std::array<ProfileKey, PROFILE_KEY_COUNT> keys{};
    std::size_t values = 0;
    for (std::size_t i = 0; i < PROFILE_KEY_COUNT; ++i) {
        const ProfileOption& option = profileOptions[i];
        ProfileKey& key = keys[i];
        key = ProfileKey{prepareWord(option.key), &option, static_cast<uint8_t>(values), NO_NEXT_KEY};
        if (hasValueWords(option)) {
            for (int word = option.firstWord; word <= option.lastWord; ++word) {
                valueWords[values++] = prepareWord(option.words[word]);
            }
        }
        for (std::size_t after = 0; after < PROFILE_KEY_COUNT; ++after) {
            if (profileOptions[after].fileOrder == option.fileOrder + 1U) {
                key.next = static_cast<uint8_t>(after);
            }
        }
    }
    return keys;
}

const ProfileKey* firstKeyInFileOrder() {
    for (const ProfileKey& key : profileKeys) {
        if (key.option->fileOrder == 0) {
            return &key;
        }
    }
    return nullptr;
}

// The profile keys hashed by their length and last two letters, so that a key line
// compares its key with one name, not with each in turn. Names in one bucket are
// chained; at most one name can equal a key, so the order within a chain is free.
constexpr std::size_t KEY_BUCKETS = 32;
constexpr int8_t NO_KEY = -1;

std::size_t keyBucket(const char* text, std::size_t length) {
    const auto last = static_cast<unsigned char>(length > 0 ? lowerAscii(text[length - 1]) : 0);
    const auto beforeLast = static_cast<unsigned char>(length > 1 ? lowerAscii(text[length - 2]) : 0);
    return (length * 6 + std::size_t{last} * 3 + beforeLast) % KEY_BUCKETS;
}

struct KeyIndex {
    std::array<int8_t, KEY_BUCKETS> first;
    std::array<int8_t, PROFILE_KEY_COUNT> next;
};

KeyIndex prepareKeyIndex() {
    KeyIndex index{};
    index.first.fill(NO_KEY);
    for (std::size_t key = 0; key < PROFILE_KEY_COUNT; ++key) {
        const Word& name = profileKeys[key].name;
        const std::size_t bucket = keyBucket(name.lower, name.length);
        index.next[key] = index.first[bucket];
        index.first[bucket] = static_cast<int8_t>(key);
    }
    return index;
}

}  // namespace

std::array<Word, VALUE_WORD_COUNT> valueWords{};
const std::array<ProfileKey, PROFILE_KEY_COUNT> profileKeys = prepareProfileKeys();
const ProfileKey* const firstKey = firstKeyInFileOrder();

namespace {

const KeyIndex keyIndex = prepareKeyIndex();

}  // namespace

const ProfileKey* findProfileKey(const char* key, std::size_t length) {
    // NO_KEY ends a chain; every other entry is a key's index, 0 to 17.
    for (int8_t candidate = keyIndex.first[keyBucket(key, length)]; candidate != NO_KEY;
         candidate = keyIndex.next[static_cast<uint8_t>(candidate)]) {
        const ProfileKey& profileKey = profileKeys[static_cast<uint8_t>(candidate)];
        if (equalsWord(profileKey.name, profileKey.option->key, key, length)) {
            return &profileKey;
        }
    }
    return nullptr;
}

// The binding a value of a binding-naming option names, length characters at text,
// found as the binding keys are, in the hash; -1 for a name outside the option's words.
int bindingNamed(const ProfileOption& option, const char* text, std::size_t length) {
    const ProfileKey* binding = findProfileKey(text, length);
    if (binding == nullptr || binding->option->kind != OPTION_SCAN_CODE ||
        binding->option->binding < option.firstWord || binding->option->binding > option.lastWord) {
        return -1;
    }
    return binding->option->binding;
}
