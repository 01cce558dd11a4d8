#include "config/reader.h"

#include <array>
#include <cstring>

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
    const ProfileKey* expected = reading.expectedKey;
    if (expected != nullptr && expected->name.length == line.keyLength &&
        std::memcmp(line.key, expected->option->key, line.keyLength) == 0) {
        return expected;
    }
    return findProfileKey(line.key, line.keyLength);
}

// The key whose line the editor writes after key's comes next, most likely.
void expectKeyAfter(Reading& reading, const ProfileKey& key) {
    reading.expectedKey = key.next != NO_NEXT_KEY ? &profileKeys[key.next] : nullptr;
}

// A key that matches none of the profile keys is passed over.
bool judgeProfileKey(Reading& reading, const KeyValue& line) {
    const ProfileKey* key = findKeyOfLine(reading, line);
    if (key == nullptr) {
        reading.unrecognisedSeen = true;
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
    storeValue(reading, option, scanCode);
    return digits + LINE_END_BYTES;
}

// The length of a word of the key's table ended by CR LF, stored; 0 for any other value.
std::size_t takeWord(Reading& reading, const ProfileKey& key, const char* value, std::size_t available) {
    const ProfileOption& option = *key.option;
    if (option.words == bindingKeyNames) {
        const auto* end = static_cast<const char*>(std::memchr(value, '\r', available));
        if (end == nullptr) {
            return 0;
        }
        const auto length = static_cast<std::size_t>(end - value);
        const int binding = endsLineAt(value, length, available) ? bindingNamed(option, value, length) : -1;
        if (binding < 0) {
            return 0;
        }
        storeValue(reading, option, static_cast<unsigned>(binding));
        return length + LINE_END_BYTES;
    }
    for (int word = option.firstWord; word <= option.lastWord; ++word) {
        const std::size_t length = valueWord(key, word).length;
        if (endsLineAt(value, length, available) && sameShort(value, option.words[word], length)) {
            storeValue(reading, option, static_cast<unsigned>(word));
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
    expectKeyAfter(reading, *key);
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

}  // namespace

Configuration* readConfiguration(TextFile* iniFile, TextFile* backupFile, LinesRead* read) {
    Reading reading{};
    reading.configuration = newConfiguration();
    if (reading.configuration == nullptr) {
        consolePrint("%s", OUT_OF_MEMORY);
        return nullptr;
    }
    reading.state = SECTION_NONE;
    copyLinesTo(iniFile, backupFile);
    const bool judged = judgeLines(reading, iniFile);
    endLineCopy(iniFile, true);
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
