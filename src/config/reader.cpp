#include "config/reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "config/options.h"
#include "config/shortbytes.h"
#include "config/textcompare.h"
#include "platform/cardsearch.h"
#include "platform/errorreport.h"
#include "platform/heap.h"
#include "platform/screen.h"
#include "platform/textfile.h"

namespace {

// One read takes at most 79 characters, its line feed included, and a terminator; so a
// line holds at most 78 characters before its line feed.
constexpr int LINE_BUFFER_BYTES = 80;
constexpr int TEXT_BYTES = 81;

constexpr const char* READ_ERROR_HEAD = "\r\n\r\nError reading Config File:\r\n";
constexpr const char* OUT_OF_MEMORY = "\r\n\r\nError: Out of Memory!\r\n\r\n";
constexpr const char* KEY_VALUE_EXPECTED = "<Key>=<Value> expected!";
constexpr const char* MAIN_SECTION_HEADER = "[Pelno]";
constexpr std::size_t MAIN_SECTION_HEADER_LENGTH = 7;
constexpr const char* LOG_FILE_KEY = "LogFile";

enum SectionState { SECTION_NONE, SECTION_MAIN, SECTION_PROFILE };

struct ProfileKey;

struct Reading {
    Configuration* configuration;
    SectionState state;
    // 32 bits, so that an error past line 65535 of a large file names its true line.
    uint32_t lineNumber;
    bool unrecognisedSeen;
    // The key the next line of a profile most likely holds: the one the editor writes
    // after the last key read (the first, after a header). nullptr after the last.
    const ProfileKey* expectedKey;
    Profile* profile;  // the profile of the last header read
    char keyText[TEXT_BYTES];
    char valueText[TEXT_BYTES];
};

// One line as read: the bytes stored by the read (NUL bytes among them are kept) and the
// offsets the grammar needs.
struct Line {
    const char* bytes;
    int end;         // the line feed, or the end of what was read
    int contentEnd;  // before the comment's ';', trailing blanks and tabs removed
    int first;       // the first character after leading spaces
    int equals;      // the first '=', or -1
    bool holdsNul;   // a NUL byte, which ends a text early, stands in the line
};

// ---- Error forms ----

void printSyntaxHead(const Reading& reading) {
    consolePrint("%sSyntax Error on Line %u:\r\n", READ_ERROR_HEAD, reading.lineNumber);
}

void printLineHead(const Reading& reading) { consolePrint("%sLine %u:\r\n", READ_ERROR_HEAD, reading.lineNumber); }

bool syntaxError(const Reading& reading, const char* message) {
    printSyntaxHead(reading);
    consolePrint("%s", message);
    return false;
}

bool unknownValue(const Reading& reading) {
    printSyntaxHead(reading);
    consolePrint("Unknown Value \"%s\"!", reading.valueText);
    return false;
}

// ---- Profile keys ----

Profile& currentProfile(const Reading& reading) { return *reading.profile; }

// The longest word of the INI vocabulary ("ScreenUpdate") and a terminator, with room.
constexpr std::size_t WORD_BYTES = 15;

// A word of the INI vocabulary prepared for lookup, in small letters: a text equals it
// without regard to case when it has the same length and each character, in small
// letters, is the word's. This is what compareNoCase answers 0 for, done in line.
struct Word {
    char lower[WORD_BYTES];
    uint8_t length;
};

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

std::array<Word, VALUE_WORD_COUNT> valueWords{};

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

// The prepared word of an option with words of its own, firstWord to lastWord.
const Word& valueWord(const ProfileKey& key, int word) {
    return valueWords[key.firstValue + static_cast<std::size_t>(word - key.option->firstWord)];
}

// The profile keys in the order in which a key is compared, the option table's, and
// the words of their values.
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

const std::array<ProfileKey, PROFILE_KEY_COUNT> profileKeys = prepareProfileKeys();

// The key of a profile's first written line.
const ProfileKey* firstKeyInFileOrder() {
    for (const ProfileKey& key : profileKeys) {
        if (key.option->fileOrder == 0) {
            return &key;
        }
    }
    return nullptr;
}

const ProfileKey* const firstKey = firstKeyInFileOrder();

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

const KeyIndex keyIndex = prepareKeyIndex();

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

// A key and its value as they stand in the line: length characters each, no terminator
// among them.
struct KeyValue {
    const char* key;
    std::size_t keyLength;
    const char* value;
    std::size_t valueLength;
};

bool storeBinding(const Reading& reading, int binding, const KeyValue& line) {
    uint16_t scanCode = 0;
    if (parseHexDigits(line.value, line.valueLength, &scanCode) == 0) {
        return syntaxError(reading, "Hexandezimal Value expected\r\nor Value to large!");
    }
    setBinding(currentProfile(reading), binding, scanCode);
    return true;
}

// A word past the option's highest value is a second name of another value.
void storeWordValue(Profile& profile, const ProfileOption& option, int word) {
    const auto value = static_cast<uint8_t>(word > option.highestValue ? option.synonymValue : word);
    profile.*option.value = value;
    if (option.presenceMask != nullptr) {
        profile.*option.presenceMask = static_cast<uint16_t>(profile.*option.presenceMask | option.presenceBit);
    }
}

bool storeWord(Reading& reading, const ProfileKey& key, const KeyValue& line) {
    const ProfileOption& option = *key.option;
    // A binding's name is found as the binding keys are, in the hash.
    if (option.words == bindingKeyNames) {
        const ProfileKey* binding = findProfileKey(line.value, line.valueLength);
        if (binding != nullptr && binding->option->kind == OPTION_SCAN_CODE &&
            binding->option->binding >= option.firstWord && binding->option->binding <= option.lastWord) {
            storeWordValue(currentProfile(reading), option, binding->option->binding);
            return true;
        }
    } else {
        for (int word = option.firstWord; word <= option.lastWord; ++word) {
            if (equalsWord(valueWord(key, word), option.words[word], line.value, line.valueLength)) {
                storeWordValue(currentProfile(reading), option, word);
                return true;
            }
        }
    }
    std::memmove(reading.valueText, line.value, line.valueLength);  // the value may stand there already
    reading.valueText[line.valueLength] = '\0';
    return unknownValue(reading);
}

// The key of a line, looked for first where a profile the editor wrote has it: spelled
// as the table spells it, on the line after the key before.
const ProfileKey* findKeyOfLine(const Reading& reading, const KeyValue& line) {
    const ProfileKey* expected = reading.expectedKey;
    if (expected != nullptr && expected->name.length == line.keyLength &&
        std::memcmp(line.key, expected->option->key, line.keyLength) == 0) {
        return expected;
    }
    return findProfileKey(line.key, line.keyLength);
}

// A key that matches none of the profile keys is passed over.
bool judgeProfileKey(Reading& reading, const KeyValue& line) {
    const ProfileKey* key = findKeyOfLine(reading, line);
    if (key == nullptr) {
        reading.unrecognisedSeen = true;
        return true;
    }
    reading.expectedKey = key->next != NO_NEXT_KEY ? &profileKeys[key->next] : nullptr;
    return key->option->kind == OPTION_SCAN_CODE ? storeBinding(reading, key->option->binding, line)
                                                 : storeWord(reading, *key, line);
}

// ---- Lines ----

// Copies length bytes as a text and answers the text's length, which a NUL among the
// bytes cuts short.
std::size_t copyText(char* target, const char* from, int length, bool holdsNul) {
    const auto bytes = static_cast<std::size_t>(length);
    std::memcpy(target, from, bytes);
    target[bytes] = '\0';
    return holdsNul ? std::strlen(target) : bytes;
}

bool judgeKeyLine(Reading& reading, const Line& line) {
    if (reading.state == SECTION_NONE) {
        return syntaxError(reading, "Encountered Key outside Section!");
    }
    // The first '=' of the line is the first from the first character on: only spaces
    // stand before that. One that stands in the comment leaves no value before the
    // content's end.
    const int equals = line.equals;
    if (equals < 0 || equals >= line.contentEnd) {
        return syntaxError(reading, KEY_VALUE_EXPECTED);
    }
    // The texts are cut short by a NUL; a line without one is judged where it stands.
    KeyValue keyValue{line.bytes + line.first, static_cast<std::size_t>(equals - line.first), line.bytes + equals + 1,
                      static_cast<std::size_t>(line.contentEnd - equals - 1)};
    if (line.holdsNul || reading.state == SECTION_MAIN) {
        keyValue.keyLength = copyText(reading.keyText, keyValue.key, equals - line.first, line.holdsNul);
        keyValue.valueLength = copyText(reading.valueText, keyValue.value, line.contentEnd - equals - 1, line.holdsNul);
        keyValue.key = reading.keyText;
        keyValue.value = reading.valueText;
    }
    if (reading.state == SECTION_PROFILE) {
        return judgeProfileKey(reading, keyValue);
    }
    if (compareNoCase(reading.keyText, LOG_FILE_KEY) != 0) {
        printLineHead(reading);
        consolePrint("Unknown Key \"%s\"!", reading.keyText);
        return false;
    }
    static_assert(sizeof reading.configuration->logFile >= TEXT_BYTES);
    std::strcpy(reading.configuration->logFile, reading.valueText);
    return true;
}

// Adds the profile a header names, length characters at name (at most
// PROFILE_NAME_MAX); false when memory is exhausted.
bool startProfile(Reading& reading, const char* name, std::size_t length) {
    Profile* profile = addProfile(reading.configuration);
    if (profile == nullptr) {
        return false;
    }
    char text[PROFILE_NAME_MAX + 1];
    copyText(text, name, static_cast<int>(length), false);
    setProfileName(reading.configuration, profile, text);
    reading.profile = profile;
    reading.state = SECTION_PROFILE;
    reading.expectedKey = firstKey;
    return true;
}

bool judgeSectionHeader(Reading& reading, const Line& line) {
    // The ']' is looked for in the whole line, the comment included.
    const char* open = line.bytes + line.first;
    const void* found = std::memchr(open + 1, ']', static_cast<std::size_t>(line.end - line.first - 1));
    if (found == nullptr) {
        return syntaxError(reading, "Missing ']' in Section Header!");
    }
    const int nameLength = static_cast<int>(static_cast<const char*>(found) - open - 1);
    if (nameLength > PROFILE_NAME_MAX) {
        return syntaxError(reading, "Section Name too long!");
    }
    if (reading.state == SECTION_NONE) {
        if (compareNoCaseN(open, MAIN_SECTION_HEADER, MAIN_SECTION_HEADER_LENGTH) != 0) {
            printLineHead(reading);
            consolePrint("First Section must be [Pelno] !");
            return false;
        }
        reading.state = SECTION_MAIN;
        return true;
    }
    if (!startProfile(reading, open + 1, static_cast<std::size_t>(nameLength))) {
        consolePrint("%s", OUT_OF_MEMORY);
        return false;
    }
    return true;
}

// Finds the marks of a line whose line end is at end. Each mark is looked for with one
// scan of the line (a string instruction on DOS): nearly every line holds one '=' and no
// ';' or NUL, so no byte costs a turn of a loop of our own.
Line splitLine(const char* bytes, int end) {
    Line line{bytes, end, end, 0, -1, false};
    const auto length = static_cast<std::size_t>(end);
    const auto* equals = static_cast<const char*>(std::memchr(bytes, '=', length));
    if (equals != nullptr) {
        line.equals = static_cast<int>(equals - bytes);
    }
    // The last ';' counts.
    for (const char* from = bytes;;) {
        const auto* semicolon =
            static_cast<const char*>(std::memchr(from, ';', length - static_cast<std::size_t>(from - bytes)));
        if (semicolon == nullptr) {
            break;
        }
        line.contentEnd = static_cast<int>(semicolon - bytes);
        from = semicolon + 1;
    }
    line.holdsNul = std::memchr(bytes, '\0', length) != nullptr;
    while (line.contentEnd > 0 && (bytes[line.contentEnd - 1] == ' ' || bytes[line.contentEnd - 1] == '\t')) {
        --line.contentEnd;
    }
    while (line.first < end && bytes[line.first] == ' ') {
        ++line.first;
    }
    return line;
}

// ---- Lines as the editor writes them ----
//
// A profile the editor wrote is its header, its keys in the writer's order, each spelled
// as the table spells it and followed by '=' and a value as the editor writes it, then an
// empty line, every line ended by CR LF. Such lines are judged where they stand in the
// file's block, many at a time, with no scan of their own: the key and its '=' are one
// comparison, and a value that is all hexadecimal digits or one word of its table and
// then CR LF leaves no room in the line for a comment, a blank, a NUL or a second
// carriage return. What they store is what judging them line by line stores. Any other
// line is read and judged as every line is.

constexpr std::size_t LINE_END_BYTES = 2;  // CR LF

// The value of each character from '0' to 'f' as a hexadecimal digit, NOT_HEX where it
// is none: one look-up a digit.
constexpr uint8_t NOT_HEX = 0xFF;
constexpr std::array<uint8_t, 'f' - '0' + 1> hexValues = [] {
    std::array<uint8_t, 'f' - '0' + 1> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int digit = hexDigitValue(static_cast<char>('0' + i));
        values[i] = digit < 0 ? NOT_HEX : static_cast<uint8_t>(digit);
    }
    return values;
}();

bool endsLineAt(const char* bytes, std::size_t at, std::size_t available) {
    return at + LINE_END_BYTES <= available && bytes[at] == '\r' && bytes[at + 1] == '\n';
}

// The length of a value of hexadecimal digits, ended by CR LF, stored as the binding's
// scan code; 0 when the value is not such (more digits than a scan code takes among them).
std::size_t takeScanCode(Reading& reading, const ProfileOption& option, const char* value, std::size_t available) {
    constexpr std::size_t MOST_DIGITS = 4;
    unsigned scanCode = 0;
    std::size_t digits = 0;
    for (; digits < available; ++digits) {
        const unsigned index = static_cast<unsigned char>(value[digits]) - unsigned{'0'};
        if (index >= hexValues.size() || hexValues[index] == NOT_HEX) {
            break;
        }
        scanCode = scanCode * 16 + hexValues[index];
    }
    if (digits > MOST_DIGITS || !endsLineAt(value, digits, available)) {
        return 0;
    }
    setBinding(currentProfile(reading), option.binding, static_cast<uint16_t>(scanCode));
    return digits + LINE_END_BYTES;
}

// The length of a word of the key's table ended by CR LF, stored; 0 for any other value.
std::size_t takeWord(Reading& reading, const ProfileKey& key, const char* value, std::size_t available) {
    const ProfileOption& option = *key.option;
    if (option.words == bindingKeyNames) {
        // A binding's name, found as the binding keys are, in the hash.
        const auto* end = static_cast<const char*>(std::memchr(value, '\r', available));
        if (end == nullptr) {
            return 0;
        }
        const auto length = static_cast<std::size_t>(end - value);
        const ProfileKey* binding = findProfileKey(value, length);
        if (!endsLineAt(value, length, available) || binding == nullptr || binding->option->kind != OPTION_SCAN_CODE ||
            binding->option->binding < option.firstWord || binding->option->binding > option.lastWord) {
            return 0;
        }
        storeWordValue(currentProfile(reading), option, binding->option->binding);
        return length + LINE_END_BYTES;
    }
    for (int word = option.firstWord; word <= option.lastWord; ++word) {
        const std::size_t length = valueWord(key, word).length;
        if (endsLineAt(value, length, available) && sameShort(value, option.words[word], length)) {
            storeWordValue(currentProfile(reading), option, word);
            return length + LINE_END_BYTES;
        }
    }
    return 0;
}

// The length of a profile's header as the editor writes it ("[name]" and CR LF, no
// control character in the name), its profile added; 0 for any other header, and when
// memory runs out (the header is then judged as any is, and the failure reported).
std::size_t takeHeader(Reading& reading, const char* bytes, std::size_t available) {
    constexpr std::size_t MOST = PROFILE_NAME_MAX + 2;  // '[', the name, ']'
    const auto* close =
        static_cast<const char*>(std::memchr(bytes + 1, ']', (available < MOST ? available : MOST) - 1));
    if (close == nullptr) {
        return 0;
    }
    const auto length = static_cast<std::size_t>(close - bytes - 1);
    if (!endsLineAt(bytes, length + 2, available)) {
        return 0;
    }
    for (std::size_t i = 1; i <= length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) < ' ') {
            return 0;
        }
    }
    return startProfile(reading, bytes + 1, length) ? length + 2 + LINE_END_BYTES : 0;
}

// The length of the line at bytes when it is an empty line, a profile's header or the
// expected key's line as the editor writes it, judged; 0 for any other line, which is
// left as it was.
std::size_t takeWrittenLine(Reading& reading, const char* bytes, std::size_t available) {
    // The key line expected, the most common, is looked for first: where the key's
    // length holds no '=' the line is one of the others.
    const ProfileKey* key = reading.expectedKey;
    const std::size_t keyLength = key != nullptr ? key->name.length : 0;
    if (key == nullptr || keyLength + 1 + LINE_END_BYTES > available || bytes[keyLength] != '=') {
        if (endsLineAt(bytes, 0, available)) {
            return LINE_END_BYTES;
        }
        if (available > 1 && bytes[0] == '[' && reading.state != SECTION_NONE) {
            return takeHeader(reading, bytes, available);
        }
        return 0;
    }
    // A key is expected only after a profile's header.
    if (!sameShort(bytes, key->option->key, keyLength)) {
        return 0;
    }
    const char* value = bytes + keyLength + 1;
    const std::size_t left = available - keyLength - 1;
    const ProfileOption& option = *key->option;
    const std::size_t valueLength = option.kind == OPTION_SCAN_CODE ? takeScanCode(reading, option, value, left)
                                                                    : takeWord(reading, *key, value, left);
    if (valueLength == 0) {
        return 0;
    }
    reading.expectedKey = key->next != NO_NEXT_KEY ? &profileKeys[key->next] : nullptr;
    return keyLength + 1 + valueLength;
}

// Judges the lines as the editor writes them that stand next in the file's block, and
// hands them out, each counted.
void takeWrittenLines(Reading& reading, TextFile* iniFile) {
    const char* bytes = nullptr;
    const std::size_t available = peekTextLines(iniFile, &bytes);
    std::size_t taken = 0;
    for (;;) {
        const std::size_t length = takeWrittenLine(reading, bytes + taken, available - taken);
        if (length == 0) {
            break;
        }
        taken += length;
        ++reading.lineNumber;
    }
    if (taken > 0) {
        takeTextLines(iniFile, taken);
    }
}

bool judgeLine(Reading& reading, const Line& line) {
    if (line.first == line.end || line.bytes[line.first] == ';') {
        return true;
    }
    if (line.bytes[line.first] == '[') {
        return judgeSectionHeader(reading, line);
    }
    return judgeKeyLine(reading, line);
}

// Reads and judges every line, each copied to the backup as it is read (write errors
// are looked at once, when the backup is closed). False after a printed error. A line is
// judged where the read left it, in the file's own block.
bool judgeLines(Reading& reading, TextFile* iniFile) {
    for (;;) {
        takeWrittenLines(reading, iniFile);
        const char* bytes = nullptr;
        const int length = readTextLine(iniFile, &bytes, LINE_BUFFER_BYTES - 1);
        if (length == 0) {
            return true;
        }
        ++reading.lineNumber;
        // Text mode has already dropped every carriage return, and a read stops after a
        // line feed, so a line feed can only be the last character read.
        const bool lineFeed = bytes[length - 1] == '\n';
        if (!lineFeed && length == LINE_BUFFER_BYTES - 1) {
            // The part of the line read is not copied to the backup.
            endLineCopy(iniFile, false);
            consolePrint("%sInput Line too Long!", READ_ERROR_HEAD);
            return false;
        }
        const int end = lineFeed ? length - 1 : length;
        if (!judgeLine(reading, splitLine(bytes, end))) {
            return false;
        }
    }
}

// The backup holds every line read, the one that stops the reading included.
bool readLines(Reading& reading, TextFile* iniFile, TextFile* backupFile) {
    copyLinesTo(iniFile, backupFile);
    const bool read = judgeLines(reading, iniFile);
    endLineCopy(iniFile, true);
    return read;
}

// Makes the backup durable and closes it. False, after the report, when a write to it
// failed, or writing it out or closing it fails.
bool finishBackup(TextFile* backupFile) {
    const bool writeFailed = !syncTextFile(backupFile) || textFileError(backupFile);
    const int writeErrno = errno;
    const bool closeFailed = !closeTextFile(backupFile);
    if (!writeFailed && !closeFailed) {
        return true;
    }
    if (writeFailed) {
        errno = writeErrno;
    }
    reportError("\r\n\r\nError writing Temp File:\r\n");
    return false;
}

bool hasDefaultProfile(const Configuration* configuration) {
    for (uint32_t slot = 0; slot < configuration->profileCount; ++slot) {
        if (compareNoCase(configuration->profiles[slot]->name, DEFAULT_PROFILE_NAME) == 0) {
            return true;
        }
    }
    return false;
}

// The end-of-input tests, in order. The backup is closed here on every path.
bool finishReading(const Reading& reading, TextFile* iniFile, TextFile* backupFile) {
    if (textFileError(iniFile)) {
        reportError(READ_ERROR_HEAD);
        closeTextFile(backupFile);
        return false;
    }
    if (!finishBackup(backupFile)) {
        return false;
    }
    if (reading.state == SECTION_NONE) {
        consolePrint("\r\n\r\nError: Missing [Pelno] Section!\r\n");
        return false;
    }
    if (!hasDefaultProfile(reading.configuration)) {
        consolePrint("\r\n\r\nError: Missing [default] Section!\r\n");
        return false;
    }
    consolePrint("OK!\r\n");
    if (reading.unrecognisedSeen) {
        consolePrint("Warning: Ignored unknown Options.\r\n");
    }
    return true;
}

// With both files still open: what the reading holds beside the profiles, which the
// profile list keeps free so that the file it saves loads again.
void noteLoadReserve(Configuration* configuration) {
    const std::size_t held = heapUse().inUse;
    const std::size_t profiles = profileHeapBytes(configuration);
    configuration->loadReserve = static_cast<uint32_t>(held > profiles ? held - profiles : 0);
}

enum OpenOutcome { OPEN_NONE_FOUND, OPEN_TAKEN, OPEN_REFUSED, OPEN_IN_USE, OPEN_SEVERAL_CARDS };

// Opens the file at one place and takes the editor's lock on it. A file that another
// editor replaced between the open and the lock is opened again.
OpenOutcome openPlace(const char* path, TextFile** found) {
    constexpr int ATTEMPTS = 4;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        bool notRegular = false;
        TextFile* file = openTextFile(path, "r", &notRegular);
        if (file == nullptr) {
            if (notRegular) {
                // A directory, FIFO or device stands there: found, but not a file to read.
                reportError(READ_ERROR_HEAD);
                return OPEN_REFUSED;
            }
            return OPEN_NONE_FOUND;
        }
        const FileLock lock = lockTextFile(file, path);
        if (lock == FILE_LOCK_TAKEN) {
            *found = file;
            return OPEN_TAKEN;
        }
        closeTextFile(file);
        if (lock == FILE_LOCK_BUSY) {
            consolePrint("\r\n\r\nError: Config File is being edited\r\nby another pelnocfg!\r\n");
            return OPEN_IN_USE;
        }
    }
    return OPEN_NONE_FOUND;
}

// A place that is not in the search list: the FILE named, or the one card found.
TextFile* openElsewhere(const char* path, OpenOutcome* outcome) {
    consolePrint("\r\nTrying ");
    consoleWriteName(path);
    consolePrint("...");
    TextFile* file = nullptr;
    *outcome = openPlace(path, &file);
    if (*outcome == OPEN_TAKEN) {
        configFileElsewhere = path;
    }
    return file;
}

// The first place whose file opens, with its outcome: none found, or the file found
// cannot be used (the report is made then). The FILE named is the one place; without
// it, the search list, then the device's card when the list holds no file.
TextFile* openConfigFile(OpenOutcome* outcome) {
    configFileElsewhere = nullptr;
    *outcome = OPEN_NONE_FOUND;
    if (configFileOperand != nullptr) {
        return openElsewhere(configFileOperand, outcome);
    }
    for (int index = 0; index < CONFIG_SEARCH_PATH_COUNT; ++index) {
        consolePrint("\r\nTrying ");
        consoleWriteName(configSearchPaths[index]);
        consolePrint("...");
        TextFile* file = nullptr;
        *outcome = openPlace(configSearchPaths[index], &file);
        if (*outcome == OPEN_TAKEN) {
            configPathIndex = static_cast<uint16_t>(index);
            return file;
        }
        if (*outcome != OPEN_NONE_FOUND) {
            return nullptr;
        }
    }
    const int cards = findCards();
    if (cards == 1) {
        return openElsewhere(foundCardPath(0), outcome);
    }
    if (cards > 1) {
        consolePrint("\r\n\r\nError: Config File found on several cards:\r\n");
        for (int card = 0; card < cards; ++card) {
            consolePrint("  ");
            consoleWriteName(foundCardPath(card));
            consolePrint("\r\n");
        }
        consolePrint("Name the one to edit on the command line:\r\npelnocfg FILE\r\n");
        *outcome = OPEN_SEVERAL_CARDS;
    }
    return nullptr;
}

}  // namespace

Configuration* loadConfiguration(bool* inUse) {
    if (inUse != nullptr) {
        *inUse = false;
    }
    consolePrint("\r\nOpening Config File");
    OpenOutcome outcome = OPEN_NONE_FOUND;
    TextFile* iniFile = openConfigFile(&outcome);
    if (outcome == OPEN_IN_USE && inUse != nullptr) {
        *inUse = true;
    }
    if (outcome == OPEN_REFUSED || outcome == OPEN_IN_USE || outcome == OPEN_SEVERAL_CARDS) {
        return nullptr;
    }
    if (iniFile == nullptr) {
        consolePrint(
            "\r\n\r\nError: Cannot find/open Config File!\r\nPut pelno.ini into one of the places\r\n"
            "above and restart.\r\n");
        return nullptr;
    }
    TextFile* backupFile = openBackupFile(BACKUP_FILE_NAME, iniFile, configFilePath());
    if (backupFile == nullptr) {
        if (errno == TEXT_HELD_BY_ANOTHER) {
            // Another pelnocfg edits from this directory; it said so.
            if (inUse != nullptr) {
                *inUse = true;
            }
            closeTextFile(iniFile);
            return nullptr;
        }
        reportError("\r\n\r\nError creating Temp File:\r\n");
        closeTextFile(iniFile);
        return nullptr;
    }
    consolePrint("OK!\r\nParsing File...");

    Reading reading{};
    reading.configuration = newConfiguration();
    if (reading.configuration == nullptr) {
        consolePrint("%s", OUT_OF_MEMORY);
        closeTextFile(backupFile);
        closeTextFile(iniFile);
        return nullptr;
    }
    reading.state = SECTION_NONE;

    bool loaded = false;
    if (readLines(reading, iniFile, backupFile)) {
        noteLoadReserve(reading.configuration);
        loaded = finishReading(reading, iniFile, backupFile);
    } else {
        closeTextFile(backupFile);
    }
    closeTextFile(iniFile);
    if (!loaded) {
        freeConfiguration(reading.configuration);
        return nullptr;
    }
    return reading.configuration;
}
