#include "config/reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "config/options.h"
#include "config/profilekeys.h"
#include "config/shortbytes.h"
#include "config/textcompare.h"
#include "platform/screen.h"
#include "platform/textfile.h"

namespace {

// One read takes at most 79 characters, its line feed included, and a terminator; so a
// line holds at most 78 characters before its line feed.
constexpr int LINE_BUFFER_BYTES = 80;
constexpr int TEXT_BYTES = 81;

constexpr const char* OUT_OF_MEMORY = "\r\n\r\nError: Out of Memory!\r\n\r\n";
constexpr const char* KEY_VALUE_EXPECTED = "<Key>=<Value> expected!";
constexpr const char* MAIN_SECTION_HEADER = "[Pelno]";
constexpr std::size_t MAIN_SECTION_HEADER_LENGTH = 7;
constexpr const char* LOG_FILE_KEY = "LogFile";

enum SectionState { SECTION_NONE, SECTION_MAIN, SECTION_PROFILE };

SkipListener skipListener = nullptr;
void* skipContext = nullptr;

constexpr std::size_t PIECE_BYTES = 4;
constexpr std::size_t KEY_PIECES = 4;  // the longest key and its '=' ("ScreenUpdate=") fit
constexpr uint8_t NO_BINDING = 0xFF;

// A key as the lines judged in place spell it: as the table does, or in small letters
// (a key in another mix of capitals is judged as any line is). Each spelling is
// compared as one run of bytes.
struct KeyPattern {
    char lower[KEY_PIECES * PIECE_BYTES];  // the key in small letters and '='
    const char* spelled;                   // the key as the table spells it, without its '='
    const ProfileKey* key;
    const ProfileOption* option;
    const struct WordTable* words;  // a word option's words
    const KeyPattern* next;         // the key the editor writes after this one's, or nullptr
    uint16_t presenceBit;           // a binding's bit in keyMask
    uint8_t keyLength;              // the key
    uint8_t length;                 // the key and '='
    uint8_t binding;                // a binding's number, NO_BINDING for a word option
};

// A word a value may be, spelled as its table spells it, and the value it stores (a
// second name already made the value it names).
struct ValueWord {
    const char* text;
    uint8_t length;
    uint8_t stored;
    uint8_t next;  // the next word in the same slot: its place in InPlaceForm::words and 1, or NO_WORD
};

// The words a value of the word options may be, each option's found through a hash of four
// bytes that every word of its table holds (wordSlot), which needs no look for the line's
// end: a slot holds its first word's place in InPlaceForm::words and 1, or NO_WORD; words
// whose four bytes hash alike are chained.
constexpr std::size_t WORD_SLOT_BITS = 5;
constexpr std::size_t WORD_SLOTS = std::size_t{1} << WORD_SLOT_BITS;
constexpr uint8_t NO_WORD = 0;

// Options that read the same words (the same table, the same range and the same second
// names) share one table of them.
constexpr bool sameWords(const ProfileOption& a, const ProfileOption& b) {
    return a.kind == OPTION_WORD && b.kind == OPTION_WORD && a.firstWord == b.firstWord && a.lastWord == b.lastWord &&
           a.highestValue == b.highestValue && a.synonymValue == b.synonymValue &&
           std::string_view(a.words[a.firstWord]) == std::string_view(b.words[b.firstWord]);
}
// Whether the option at index is the first of the options that share its words.
constexpr bool firstWithWords(std::size_t index) {
    for (std::size_t before = 0; before < index; ++before) {
        if (sameWords(profileOptions[before], profileOptions[index])) {
            return false;
        }
    }
    return profileOptions[index].kind == OPTION_WORD;
}
constexpr std::size_t countWordTables() {
    std::size_t count = 0;
    for (std::size_t option = 0; option < PROFILE_OPTION_COUNT; ++option) {
        count += firstWithWords(option) ? 1U : 0U;
    }
    return count;
}
constexpr std::size_t countTableWords() {
    std::size_t count = 0;
    for (std::size_t option = 0; option < PROFILE_OPTION_COUNT; ++option) {
        const ProfileOption& words = profileOptions[option];
        count += firstWithWords(option) ? words.lastWord - words.firstWord + 1U : 0U;
    }
    return count;
}
constexpr std::size_t WORD_OPTION_COUNT = countWordTables();
constexpr std::size_t OPTION_WORD_COUNT = countTableWords();
static_assert(OPTION_WORD_COUNT < 0xFF, "a slot holds a word's place and 1 in a byte");

struct WordTable {
    uint8_t slot[WORD_SLOTS];
    // Where the four bytes hashed start: past the bytes that every word of the table
    // begins with (a binding's name: "KEY_"), within the shortest word.
    uint8_t hashedFrom;
};

// What the lines judged in place are compared with, made once a load: each profile key's
// pattern, in the table's order, each word option's words, and each byte's value as a
// hexadecimal digit.
struct InPlaceForm {
    KeyPattern keys[PROFILE_KEY_COUNT];
    WordTable wordTables[WORD_OPTION_COUNT];
    ValueWord words[OPTION_WORD_COUNT];
    uint8_t hexValue[256];
    const KeyPattern* firstKey;  // the pattern of a profile's first written key
};

struct Reading {
    Configuration* configuration;
    const InPlaceForm* form;  // what lines judged in place are compared with
    SectionState state;
    // 32 bits, so that an error past line 65535 of a large file names its true line.
    uint32_t lineNumber;
    bool unrecognisedSeen;
    bool profilesOnly;  // a profile's header may come first
    // The key the next line of a profile most likely holds: the one the editor writes
    // after the last key read (the first, after a header). nullptr after the last.
    const KeyPattern* expected;
    Profile* profile;  // the profile of the last header read
    // Memory ran out for a profile: a header judged in place that found none is judged
    // again as any is, and reports it, without asking again; the load then removes the
    // part of the backup made.
    bool outOfMemory;
    bool lineFeedsAlone;  // some line judged in place ends in a line feed alone
    bool smallLetters;    // the last key judged in place was spelled in small letters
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
    bool comment;    // a ';' stands in the line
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

// A key and its value as they stand in the line: length characters each, no terminator
// among them.
struct KeyValue {
    const char* key;
    std::size_t keyLength;
    const char* value;
    std::size_t valueLength;
};

// Stores the value read for an option, a binding's scan code or a word's index in its
// table; every line, judged in place or as any line is, stores through this. A word past
// the option's highest value is a second name of another value.
void storeValue(Reading& reading, const ProfileOption& option, unsigned value) {
    Profile& profile = currentProfile(reading);
    if (option.kind == OPTION_SCAN_CODE) {
        setBinding(profile, option.binding, static_cast<uint16_t>(value));
        return;
    }
    const auto word = static_cast<int>(value);
    profile.*option.value = static_cast<uint8_t>(word > option.highestValue ? option.synonymValue : word);
    if (option.presenceMask != nullptr) {
        profile.*option.presenceMask = static_cast<uint16_t>(profile.*option.presenceMask | option.presenceBit);
    }
}

bool storeBinding(Reading& reading, const ProfileOption& option, const KeyValue& line) {
    uint16_t scanCode = 0;
    if (parseHexDigits(line.value, line.valueLength, &scanCode) == 0) {
        return syntaxError(reading, "Hexandezimal Value expected\r\nor Value to large!");
    }
    storeValue(reading, option, scanCode);
    return true;
}

bool storeWord(Reading& reading, const ProfileKey& key, const KeyValue& line) {
    const ProfileOption& option = *key.option;
    if (option.words == bindingKeyNames) {
        const int binding = bindingNamed(option, line.value, line.valueLength);
        if (binding >= 0) {
            storeValue(reading, option, static_cast<unsigned>(binding));
            return true;
        }
    } else {
        for (int word = option.firstWord; word <= option.lastWord; ++word) {
            if (equalsWord(valueWord(key, word), option.words[word], line.value, line.valueLength)) {
                storeValue(reading, option, static_cast<unsigned>(word));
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
    const ProfileKey* expected = reading.expected != nullptr ? reading.expected->key : nullptr;
    if (expected != nullptr && expected->name.length == line.keyLength &&
        std::memcmp(line.key, expected->option->key, line.keyLength) == 0) {
        return expected;
    }
    return findProfileKey(line.key, line.keyLength);
}

// The key whose line the editor writes after key's comes next, most likely.
void expectKeyAfter(Reading& reading, const ProfileKey& key) {
    reading.expected = key.next != NO_NEXT_KEY ? &reading.form->keys[key.next] : nullptr;
}

// A key that matches none of the profile keys is passed over.
bool judgeProfileKey(Reading& reading, const KeyValue& line) {
    const ProfileKey* key = findKeyOfLine(reading, line);
    if (key == nullptr) {
        reading.unrecognisedSeen = true;
        if (skipListener != nullptr) {
            skipListener(SKIPPED_UNKNOWN_KEY, reading.lineNumber, line.key, line.keyLength, skipContext);
        }
        return true;
    }
    expectKeyAfter(reading, *key);
    return key->option->kind == OPTION_SCAN_CODE ? storeBinding(reading, *key->option, line)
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
    Profile* profile = reading.outOfMemory ? nullptr : addProfile(reading.configuration);
    if (profile == nullptr) {
        reading.outOfMemory = true;
        return false;
    }
    char text[PROFILE_NAME_MAX + 1];
    copyText(text, name, static_cast<int>(length), false);
    // The profile just added stands in the last slot.
    setProfileNameAt(reading.configuration, reading.configuration->profileCount - 1U, text);
    reading.profile = profile;
    reading.state = SECTION_PROFILE;
    reading.expected = reading.form->firstKey;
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
    if (reading.state == SECTION_NONE &&
        (!reading.profilesOnly || compareNoCaseN(open, MAIN_SECTION_HEADER, MAIN_SECTION_HEADER_LENGTH) == 0)) {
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
        reading.outOfMemory = true;
        return false;
    }
    return true;
}

// Finds the marks of a line whose line end is at end. Each mark is looked for with one
// scan of the line (a string instruction on DOS): nearly every line holds one '=' and no
// ';' or NUL, so no byte costs a turn of a loop of our own.
Line splitLine(const char* bytes, int end) {
    Line line{bytes, end, end, 0, -1, false, false};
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
        line.comment = true;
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

// ---- Lines judged where they stand ----
//
// Nearly every line of a profile is its header, an empty line, a comment or a key line
// whose key is one the table knows (spelled as the table spells it or in small letters)
// and whose value is what the editor writes: two or four hexadecimal digits, or one word
// of the key's table spelled as the table spells it. Such lines are judged where they
// stand in the file's block, many at a time: the key and its '=' are one comparison of
// their bytes, the value leaves no room for a comment, a blank or a NUL, and the line
// ends in CR LF or a line feed alone with no other carriage return. The key looked for
// first is the one the editor writes after the last (then those after it, for options a
// profile leaves unset). What they store is what judging them line by line stores. Any
// other line is read and judged as every line is.

constexpr uint8_t NOT_HEX = 0xFF;
// The longest line a read hands out whole, its line feed not counted: longer ones are
// the general path's to refuse.
constexpr std::size_t LONGEST_LINE = LINE_BUFFER_BYTES - 2;
// The fewest bytes a key line is looked for in: its key and '=' are read whole.
constexpr std::size_t KEY_LINE_ROOM = KEY_PIECES * PIECE_BYTES + 4;
static_assert(KEY_PIECES * PIECE_BYTES <= SHORT_RUN_MOST && WORD_BYTES <= SHORT_RUN_MOST,
              "a key and its '=', and a word, are compared as short runs");

KeyPattern patternOf(const ProfileKey& key) {
    KeyPattern pattern{};
    const std::size_t length = key.name.length + std::size_t{1};
    std::memcpy(pattern.lower, key.name.lower, key.name.length);
    pattern.lower[key.name.length] = '=';
    pattern.spelled = key.option->key;
    pattern.key = &key;
    pattern.option = key.option;
    pattern.keyLength = key.name.length;
    pattern.length = static_cast<uint8_t>(length);
    pattern.binding = key.option->kind == OPTION_SCAN_CODE ? key.option->binding : NO_BINDING;
    pattern.presenceBit = static_cast<uint16_t>(pattern.binding != NO_BINDING ? 1U << pattern.binding : 0U);
    return pattern;
}

// The slot of the word whose four bytes from hashedFrom stand at text + hashedFrom.
[[gnu::always_inline]] inline std::size_t wordSlot(const char* text, const WordTable& table) {
    constexpr uint32_t SPREAD = 0x9E3779B1U;  // odd: the product's top bits depend on every byte
    return (loadFour(text + table.hashedFrom) * SPREAD) >> (32 - WORD_SLOT_BITS);
}

// The words a value of key may be, as the general path takes them: a binding's name as
// the binding keys spell it, any other word as its table does.
void prepareWordTable(InPlaceForm& form, WordTable& table, std::size_t& words, const ProfileKey& key) {
    const ProfileOption& option = *key.option;
    const std::size_t first = words;
    for (int word = option.firstWord; word <= option.lastWord; ++word) {
        ValueWord& entry = form.words[words++];
        if (option.words == bindingKeyNames) {
            const ProfileKey& named = profileKeys[static_cast<std::size_t>(word)];
            entry = ValueWord{named.option->key, named.name.length, named.option->binding, NO_WORD};
        } else {
            const auto stored = static_cast<uint8_t>(word > option.highestValue ? option.synonymValue : word);
            entry = ValueWord{option.words[word], valueWord(key, word).length, stored, NO_WORD};
        }
    }
    // The bytes every word begins with, and the shortest word: the four hashed stand
    // within it, as far on as it allows.
    std::size_t shortest = WORD_BYTES;
    std::size_t common = WORD_BYTES;
    for (std::size_t at = first; at < words; ++at) {
        const ValueWord& entry = form.words[at];
        shortest = std::min<std::size_t>(shortest, entry.length);
        std::size_t same = 0;
        while (same < common && same < entry.length && entry.text[same] == form.words[first].text[same]) {
            ++same;
        }
        common = same;
    }
    table.hashedFrom = static_cast<uint8_t>(std::min(common, shortest - SHORT_BYTES_LEAST));
    for (std::size_t at = words; at-- > first;) {
        char text[WORD_BYTES + SHORT_BYTES_LEAST] = {};
        std::memcpy(text, form.words[at].text, form.words[at].length);
        uint8_t& slot = table.slot[wordSlot(text, table)];
        form.words[at].next = slot;
        slot = static_cast<uint8_t>(at + 1);
    }
}

void prepareInPlaceForm(InPlaceForm& form) {
    static_assert(WORD_BYTES <= KEY_PIECES * PIECE_BYTES);
    std::memset(form.wordTables, 0, sizeof form.wordTables);
    std::size_t tables = 0;
    std::size_t words = 0;
    for (std::size_t key = 0; key < PROFILE_KEY_COUNT; ++key) {
        form.keys[key] = patternOf(profileKeys[key]);
        const uint8_t next = profileKeys[key].next;
        form.keys[key].next = next != NO_NEXT_KEY ? &form.keys[next] : nullptr;
        if (form.keys[key].binding != NO_BINDING) {
            continue;
        }
        for (std::size_t before = 0; before < key; ++before) {
            if (sameWords(*profileKeys[before].option, *profileKeys[key].option)) {
                form.keys[key].words = form.keys[before].words;
            }
        }
        if (form.keys[key].words == nullptr) {
            form.keys[key].words = &form.wordTables[tables];
            prepareWordTable(form, form.wordTables[tables++], words, profileKeys[key]);
        }
    }
    form.firstKey = &form.keys[firstKey - profileKeys.data()];
    for (unsigned byte = 0; byte < 256; ++byte) {
        const int digit = hexDigitValue(static_cast<char>(byte));
        form.hexValue[byte] = digit < 0 ? NOT_HEX : static_cast<uint8_t>(digit);
    }
}

// Whether the bytes (at least KEY_PIECES * PIECE_BYTES of them) start with the key and
// its '=', spelled as the table spells it or in small letters. The spelling the last key
// had is compared first (a file spells its keys one way): smallLetters says which, and
// follows the key found.
[[gnu::always_inline]] inline bool startsWithKey(const char* bytes, const KeyPattern& pattern, bool& smallLetters) {
    const auto spelled = [&] {
        return sameBytes(bytes, pattern.spelled, pattern.keyLength) && bytes[pattern.keyLength] == '=';
    };
    const auto small = [&] { return sameBytes(bytes, pattern.lower, pattern.length); };
    if (smallLetters ? small() : spelled()) {
        return true;
    }
    if (smallLetters ? spelled() : small()) {
        smallLetters = !smallLetters;
        return true;
    }
    return false;
}

// The length of a line end at bytes: 2 for CR LF, 1 for a line feed alone, 0 for none;
// at least two bytes stand there.
[[gnu::always_inline]] inline std::size_t lineEndAt(const char* bytes) {
    if (bytes[0] == '\n') {
        return 1;
    }
    return bytes[0] == '\r' && bytes[1] == '\n' ? 2 : 0;
}

constexpr uint16_t CR_LF = '\r' | '\n' << 8;

// The two bytes at bytes as one number, the first the low byte.
[[gnu::always_inline]] inline uint16_t loadTwo(const char* bytes) {
    uint16_t value = 0;
    __builtin_memcpy(&value, bytes, sizeof value);
    return value;
}

// A value of two or four hexadecimal digits and its line end, stored as the binding's
// scan code: the length taken, 0 for none. At least seven bytes stand at value.
[[gnu::always_inline]] inline std::size_t takeScanCode(Reading& reading, const KeyPattern& pattern, const char* value,
                                                       bool& lineFeedAlone) {
    const uint8_t* hexValue = reading.form->hexValue;
    const unsigned high = hexValue[static_cast<unsigned char>(value[0])];
    const unsigned low = hexValue[static_cast<unsigned char>(value[1])];
    if (((high | low) & 0x80U) != 0) {
        return 0;
    }
    unsigned scanCode = high * 16 + low;
    std::size_t digits = 2;
    if (loadTwo(value + 2) != CR_LF) {
        if (value[2] != '\n') {
            const unsigned third = hexValue[static_cast<unsigned char>(value[2])];
            const unsigned fourth = hexValue[static_cast<unsigned char>(value[3])];
            if (((third | fourth) & 0x80U) != 0) {
                return 0;
            }
            scanCode = scanCode * 256 + third * 16 + fourth;
            digits = 4;
        }
        if (loadTwo(value + digits) != CR_LF) {
            if (value[digits] != '\n') {
                return 0;
            }
            lineFeedAlone = true;
            --digits;  // the line end takes one byte, not two
        }
    }
    // As setBinding stores it, the binding's bit made once a load.
    Profile& profile = *reading.profile;
    profile.keyMask = static_cast<uint16_t>(profile.keyMask | pattern.presenceBit);
    profile.scanLow[pattern.binding] = static_cast<uint8_t>(scanCode & 0xFF);
    profile.scanHigh[pattern.binding] = static_cast<uint8_t>(scanCode >> 8);
    return digits + 2;
}

// A word of the key's table and its line end, stored: the length taken, 0 for none. At
// least the longest word and two bytes stand at value, and the key's '=' before it.
[[gnu::always_inline]] inline std::size_t takeWord(Reading& reading, const KeyPattern& pattern, const char* value,
                                                   bool& lineFeedAlone) {
    const WordTable& table = *pattern.words;
    const ValueWord* const words = reading.form->words;
    for (uint8_t next = table.slot[wordSlot(value, table)]; next != NO_WORD;) {
        const ValueWord& word = words[next - 1];
        next = word.next;
        const char* const end = value + word.length;
        if (!sameBytes(value, word.text, word.length)) {
            continue;
        }
        std::size_t taken = word.length + std::size_t{2};
        if (loadTwo(end) != CR_LF) {
            if (*end != '\n') {
                continue;
            }
            lineFeedAlone = true;
            --taken;
        }
        // As storeValue stores it, the second names already made the values they name.
        const ProfileOption& option = *pattern.option;
        Profile& profile = *reading.profile;
        profile.*option.value = word.stored;
        if (option.presenceMask != nullptr) {
            profile.*option.presenceMask = static_cast<uint16_t>(profile.*option.presenceMask | option.presenceBit);
        }
        return taken;
    }
    return 0;
}

// The key lines that stand next, each the expected key's or one of the keys the editor
// writes after it, taken one after the other: where they end. Before roomy, at least
// KEY_LINE_ROOM bytes stand at a line, and past its key that many more than the longest
// value takes. Apart from the loop of the other lines, so that its few values stay in
// the registers of the 386.
[[gnu::noinline]] const char* takeKeyLines(Reading& reading, const char* at, const char* const roomy) {
    const KeyPattern* expected = reading.expected;
    bool smallLetters = reading.smallLetters;
    uint32_t lines = 0;
    while (at < roomy && expected != nullptr) {
        const KeyPattern* pattern = expected;
        while (pattern != nullptr && !startsWithKey(at, *pattern, smallLetters)) {
            pattern = pattern->next;
        }
        if (pattern == nullptr) {
            break;
        }
        const char* value = at + pattern->length;
        const std::size_t taken = pattern->binding != NO_BINDING
                                      ? takeScanCode(reading, *pattern, value, reading.lineFeedsAlone)
                                      : takeWord(reading, *pattern, value, reading.lineFeedsAlone);
        if (taken == 0) {
            break;
        }
        at = value + taken;
        expected = pattern->next;
        ++lines;
    }
    reading.expected = expected;
    reading.smallLetters = smallLetters;
    reading.lineNumber += lines;
    return at;
}

// A profile's header ("[name]" and the line end, no control character in the name),
// its profile added: the length taken; 0 for any other header, and when memory runs out
// (the header is then judged as any is, and the failure reported).
std::size_t takeHeader(Reading& reading, const char* bytes, std::size_t available) {
    constexpr std::size_t MOST = PROFILE_NAME_MAX + 2;  // '[', the name, ']'
    const auto* close =
        static_cast<const char*>(std::memchr(bytes + 1, ']', (available < MOST ? available : MOST) - 1));
    if (close == nullptr) {
        return 0;
    }
    const auto length = static_cast<std::size_t>(close - bytes - 1);
    if (length + 4 > available) {
        return 0;
    }
    const std::size_t lineEnd = lineEndAt(close + 1);
    if (lineEnd == 0) {
        return 0;
    }
    for (std::size_t i = 1; i <= length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) < ' ') {
            return 0;
        }
    }
    return startProfile(reading, bytes + 1, length) ? length + 2 + lineEnd : 0;
}

// A comment line that starts at the line's first character, whole within the bytes and
// no longer than a read hands out, with no carriage return but before its line feed and
// no end of the file (TEXT_END_MARK): the length taken, 0 for none.
std::size_t takeComment(const char* bytes, std::size_t available) {
    const std::size_t most = available < LONGEST_LINE + 2 ? available : LONGEST_LINE + 2;
    const auto* lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', most));
    if (lineFeed == nullptr) {
        return 0;
    }
    auto content = static_cast<std::size_t>(lineFeed - bytes);
    const std::size_t length = content + 1;
    if (content > 0 && bytes[content - 1] == '\r') {
        --content;
    }
    if (content > LONGEST_LINE || std::memchr(bytes, '\r', content) != nullptr ||
        std::memchr(bytes, TEXT_END_MARK, content) != nullptr) {
        return 0;
    }
    return length;
}

// The line at bytes judged in place when it is an empty line, a comment or a header: the
// length taken; 0 (the line left as it was) otherwise. At least two bytes stand there.
std::size_t takeOtherLine(Reading& reading, const char* bytes, std::size_t available) {
    switch (bytes[0]) {
        case '\n':
        case '\r':
            return lineEndAt(bytes);
        case ';':
            // A listener hears of every comment: those are read line by line then.
            return skipListener == nullptr ? takeComment(bytes, available) : 0;
        case '[':
            return reading.state != SECTION_NONE ? takeHeader(reading, bytes, available) : 0;
        default:
            return 0;
    }
}

// Judges the lines that stand next in the file's block and can be judged in place, and
// hands them out, each counted, as one run.
void takeLinesInPlace(Reading& reading, TextFile* iniFile) {
    const char* bytes = nullptr;
    const std::size_t available = peekTextLines(iniFile, &bytes);
    const char* const end = bytes + available;
    // Before roomy, a key line is looked for with no look at the end: its key's pieces
    // and the longest value stand there whole.
    const char* const roomy = available > KEY_LINE_ROOM + WORD_BYTES ? end - KEY_LINE_ROOM - WORD_BYTES : bytes;
    const char* at = bytes;
    reading.lineFeedsAlone = false;
    uint32_t lines = 0;
    for (;;) {
        if (at < roomy && reading.expected != nullptr) {
            const char* const after = takeKeyLines(reading, at, roomy);
            if (after != at) {
                at = after;
                continue;
            }
        }
        std::size_t length = 0;
        if (end - at < 2 || (length = takeOtherLine(reading, at, static_cast<std::size_t>(end - at))) == 0) {
            break;
        }
        reading.lineFeedsAlone = reading.lineFeedsAlone || length < 2 || at[length - 2] != '\r';
        at += length;
        ++lines;
    }
    if (at > bytes) {
        takeTextLines(iniFile, static_cast<std::size_t>(at - bytes), reading.lineFeedsAlone);
    }
    reading.lineNumber += lines;
}

void noteComment(const Reading& reading, const Line& line) {
    if (skipListener != nullptr) {
        skipListener(SKIPPED_COMMENT, reading.lineNumber, line.bytes, static_cast<std::size_t>(line.end), skipContext);
    }
}

bool judgeLine(Reading& reading, const Line& line) {
    if (line.first == line.end) {
        return true;
    }
    if (line.bytes[line.first] == ';') {
        noteComment(reading, line);
        return true;
    }
    if (line.bytes[line.first] == '[') {
        return judgeSectionHeader(reading, line);
    }
    if (line.comment) {
        noteComment(reading, line);
    }
    return judgeKeyLine(reading, line);
}

// Reads and judges every line, each copied to the backup as it is read (write errors
// are looked at once, when the backup is closed). False after a printed error. A line is
// judged where the read left it, in the file's own block.
bool judgeLines(Reading& reading, TextFile* iniFile) {
    for (;;) {
        takeLinesInPlace(reading, iniFile);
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

}  // namespace

void setSkipListener(SkipListener listener, void* context) {
    skipListener = listener;
    skipContext = context;
}

Configuration* readConfiguration(TextFile* iniFile, TextFile* backupFile, LinesRead* read, bool profilesOnly) {
    InPlaceForm form;
    prepareInPlaceForm(form);
    Reading reading{};
    reading.form = &form;
    reading.configuration = newConfiguration();
    if (reading.configuration == nullptr) {
        consolePrint("%s", OUT_OF_MEMORY);
        read->outOfMemory = true;
        return nullptr;
    }
    reading.state = SECTION_NONE;
    reading.profilesOnly = profilesOnly;
    if (backupFile != nullptr) {
        copyLinesTo(iniFile, backupFile);
    }
    const bool judged = judgeLines(reading, iniFile);
    endLineCopy(iniFile, true);
    read->outOfMemory = reading.outOfMemory;
    if (!judged) {
        freeConfiguration(reading.configuration);
        return nullptr;
    }
    read->mainSectionSeen = reading.state != SECTION_NONE;
    read->unknownOptionsSeen = reading.unrecognisedSeen;
    return reading.configuration;
}

bool judgeEndOfInput(const Configuration* configuration, const LinesRead& read) {
    if (!read.mainSectionSeen) {
        consolePrint("\r\n\r\nError: Missing [Pelno] Section!\r\n");
        return false;
    }
    if (configuration->defaultNamed == 0) {
        consolePrint("\r\n\r\nError: Missing [default] Section!\r\n");
        return false;
    }
    consolePrint("OK!\r\n");
    if (read.unknownOptionsSeen) {
        consolePrint("Warning: Ignored unknown Options.\r\n");
    }
    return true;
}
