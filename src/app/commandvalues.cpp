#include "app/commandvalues.h"

#include <cstring>

#include "config/keynames.h"
#include "config/options.h"
#include "config/profilekeys.h"
#include "config/textcompare.h"

namespace {

// The longest value worth looking at: a key's name, a word, a code.
constexpr std::size_t VALUE_MOST = 15;

bool sameNoCase(const char* word, const char* text, std::size_t length) {
    return std::strlen(word) == length && compareNoCaseN(word, text, length) == 0;
}

}  // namespace

int optionNamed(const char* key, std::size_t length) {
    const ProfileKey* found = findProfileKey(key, length);
    return found == nullptr ? -1 : static_cast<int>(found->option - profileOptions);
}

bool readOptionValue(std::size_t option, const char* text, std::size_t length, uint16_t* value) {
    if (length == 0 || length > VALUE_MOST || std::memchr(text, '\0', length) != nullptr) {
        return false;
    }
    const ProfileOption& chosen = profileOptions[option];
    if (chosen.kind == OPTION_SCAN_CODE) {
        char name[VALUE_MOST + 1];
        std::memcpy(name, text, length);
        name[length] = '\0';
        return scanCodeFromName(name, value) || parseHexDigits(text, length, value) != 0;
    }
    for (int word = chosen.firstWord; word <= chosen.lastWord; ++word) {
        if (sameNoCase(chosen.words[word], text, length)) {
            *value = static_cast<uint16_t>(word > chosen.highestValue ? chosen.synonymValue : word);
            return true;
        }
    }
    return false;
}

SettingError readSetting(const char* word, Setting* setting, const char** bad, std::size_t* badLength) {
    *bad = word;
    *badLength = std::strlen(word);
    const char* lastDot = nullptr;
    const char* equals = nullptr;
    for (const char* at = word; *at != '\0'; ++at) {
        if (*at == '.') {
            lastDot = at;
        } else if (*at == '=' && lastDot != nullptr) {
            equals = at;
            break;
        }
    }
    if (equals == nullptr) {
        return SETTING_NO_KEY;
    }
    const char* key = lastDot + 1;
    const auto keyLength = static_cast<std::size_t>(equals - key);
    const int option = optionNamed(key, keyLength);
    if (option < 0) {
        *bad = key;
        *badLength = keyLength;
        return SETTING_BAD_KEY;
    }
    setting->profile = word;
    setting->profileLength = static_cast<std::size_t>(lastDot - word);
    setting->everyProfile = setting->profileLength == 1 && word[0] == '*';
    setting->option = static_cast<uint8_t>(option);
    const char* value = equals + 1;
    const std::size_t valueLength = std::strlen(value);
    setting->remove = valueLength == 0;
    setting->value = 0;
    if (!setting->remove && !readOptionValue(static_cast<std::size_t>(option), value, valueLength, &setting->value)) {
        *bad = value;
        *badLength = valueLength;
        return SETTING_BAD_VALUE;
    }
    return SETTING_OK;
}
