#include "config/writer.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "config/configplace.h"
#include "config/options.h"
#include "config/shortbytes.h"
#include "platform/errorreport.h"
#include "platform/screen.h"
#include "platform/signalhold.h"
#include "platform/textfile.h"

namespace {

constexpr const char* WRITE_FAILED = "\r\n\r\nError writing Config File:\r\n";
constexpr const char* REMOVE_FAILED = "\r\nError removin Config File:\r\n";

// A profile's lines, composed where the file's block will write them out. A profile
// line is short and there are many of them: composing a whole profile so costs a
// fraction of what a printf-style format costs per line, and needs neither the heap
// nor a copy.
// The longest line an option writes, without its line end: its key, '=' and its longest
// word, or a scan code's four digits.
constexpr std::size_t optionLineMost(const ProfileOption& option) {
    std::size_t value = 4;
    for (int word = 0; option.kind == OPTION_WORD && word <= option.highestValue; ++word) {
        value = textLength(option.words[word]) > value ? textLength(option.words[word]) : value;
    }
    return textLength(option.key) + 1 + value;
}

// The longest line of a profile: "[name]" or an option's, as the table reckons it.
constexpr std::size_t LINE_MOST = [] {
    std::size_t most = PROFILE_NAME_MAX + 2;
    for (const ProfileOption& option : profileOptions) {
        most = optionLineMost(option) > most ? optionLineMost(option) : most;
    }
    return most;
}();

// The header, the option lines and the empty line, each at most LINE_MOST characters
// and CR LF.
constexpr std::size_t PROFILE_LINES = 1 + PROFILE_OPTION_COUNT + 1;
constexpr std::size_t PROFILE_TEXT_MOST = PROFILE_LINES * (LINE_MOST + 2);
static_assert(PROFILE_TEXT_MOST <= TEXT_ROOM_MOST,
              "a profile's longest lines outgrow the room a write composes them in: raise TEXT_ROOM_MOST "
              "(platform/textfile.h) and the write blocks of the builds that hold it");
static_assert(PROFILE_TEXT_MOST <= PROFILE_TEXT_BYTES,
              "a profile's longest lines outgrow the text one profile is written into: raise PROFILE_TEXT_BYTES "
              "(config/writer.h)");

// The room a profile is composed in, and how much of it its lines so far take.
struct Room {
    char* text;
    std::size_t used;
};

struct Line {
    char* text;
    std::size_t length;
};

// The next line of the room.
void startLine(Room& room, Line& line) {
    line.text = room.text + room.used;
    line.length = 0;
}

// Appends the length characters at part, never more than the line holds.
void append(Line& line, const char* part, std::size_t length) {
    const std::size_t room = LINE_MOST - line.length;
    const std::size_t taken = length < room ? length : room;
    copyShort(line.text + line.length, part, taken);
    line.length += taken;
}

// Two upper-case hexadecimal digits.
void appendHex(Line& line, uint8_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (line.length + 2 <= LINE_MOST) {
        line.text[line.length++] = digits[byte >> 4];
        line.text[line.length++] = digits[byte & 0x0F];
    }
}

// Ends the line with CR LF.
void writeLine(Room& room, const Line& line) {
    line.text[line.length] = '\r';
    line.text[line.length + 1] = '\n';
    room.used += line.length + 2;
}

// A key line starts with its key and '='. The keys' lengths are counted once, in the
// order the lines are written: the key lines are many.
struct KeyLengths {
    uint8_t length[PROFILE_OPTION_COUNT];
};

const KeyLengths keyLengths = [] {
    KeyLengths lengths{};
    for (std::size_t place = 0; place < PROFILE_OPTION_COUNT; ++place) {
        lengths.length[place] = static_cast<uint8_t>(std::strlen(optionsInFileOrder.option[place]->key));
    }
    return lengths;
}();

void appendKey(Line& line, const char* key, std::size_t length) {
    copyShort(line.text, key, length);
    line.text[length] = '=';
    line.length = length + 1;
}

// Scan codes of ordinary keys take two digits, extended ones four, high byte first.
void appendScanCode(Line& line, const Profile& profile, int binding) {
    if (profile.scanHigh[binding] != 0) {
        appendHex(line, profile.scanHigh[binding]);
    }
    appendHex(line, profile.scanLow[binding]);
}

// An option with a presence bit is written when the bit is set; one without, when its
// value is not 0.
bool isSet(const Profile& profile, const ProfileOption& option) {
    if (option.presenceMask != nullptr) {
        return (profile.*option.presenceMask & option.presenceBit) != 0;
    }
    return profile.*option.value != 0;
}

// The length of every word an option can write, measured once a save, in the order of
// the written lines: the word options write one for nearly every profile.
constexpr std::size_t MOST_WORDS = [] {
    std::size_t most = 1;
    for (const ProfileOption& option : profileOptions) {
        most = option.kind == OPTION_WORD && option.highestValue + 1U > most ? option.highestValue + 1U : most;
    }
    return most;
}();

struct WordLengths {
    uint8_t length[PROFILE_OPTION_COUNT][MOST_WORDS];
};

WordLengths measureWords() {
    WordLengths lengths{};
    for (const ProfileOption& option : profileOptions) {
        for (int word = 0; option.kind == OPTION_WORD && word <= option.highestValue; ++word) {
            lengths.length[option.fileOrder][word] = static_cast<uint8_t>(strnlen(option.words[word], LINE_MOST));
        }
    }
    return lengths;
}

void writeOption(Room& room, const Profile& profile, const ProfileOption& option, const WordLengths& words) {
    Line line{};
    startLine(room, line);
    appendKey(line, option.key, keyLengths.length[option.fileOrder]);
    if (option.kind == OPTION_SCAN_CODE) {
        appendScanCode(line, profile, option.binding);
    } else {
        const uint8_t value = profile.*option.value;
        append(line, option.words[value], words.length[option.fileOrder][value]);
    }
    writeLine(room, line);
}

// "[name]": the name is at most PROFILE_NAME_MAX characters, which a line holds.
void appendHeader(Line& line, const Profile& profile) {
    const std::size_t length = strnlen(profile.name, PROFILE_NAME_MAX);
    line.text[0] = '[';
    std::memcpy(line.text + 1, profile.name, length);
    line.text[length + 1] = ']';
    line.length = length + 2;
}

// The profile's lines composed in the room.
void composeProfile(Room& room, const Profile& profile, const WordLengths& words) {
    Line header{};
    startLine(room, header);
    appendHeader(header, profile);
    writeLine(room, header);
    for (const ProfileOption* option : optionsInFileOrder.option) {
        if (isSet(profile, *option)) {
            writeOption(room, profile, *option, words);
        }
    }
    Line empty{};
    startLine(room, empty);
    writeLine(room, empty);
}

// The profile's lines composed in the file's block; false when the block could not be
// written out to make room for them.
bool writeProfile(TextFile* file, const Profile& profile, const WordLengths& words) {
    Room room{textRoom(file, PROFILE_TEXT_MOST), 0};
    if (room.text == nullptr) {
        return false;
    }
    composeProfile(room, profile, words);
    return endText(file, room.used);
}

bool writeSections(TextFile* file, const Configuration& configuration) {
    if (!printText(file, "[Pelno]\nLogFile=%s\n\n", configuration.logFile)) {
        return false;
    }
    const WordLengths words = measureWords();
    for (uint32_t slot = 0; slot < configuration.profileCount; ++slot) {
        if (!writeProfile(file, *configuration.profiles[slot], words)) {
            return false;
        }
    }
    return true;
}

// Writes the file anew. The new text goes to a new file that takes the old one's place
// only once it is whole and on the disk itself (not in a cache that a power cut would
// lose), so a save that fails or is cut short leaves the old file as it was. The steps
// keep the failures of deleting and writing the file anew: a file that cannot be
// replaced (read-only, missing, changed by another program without the user's
// consent), one that cannot be created, a write that fails. Each failure is reported
// here.
int replaceFile(const Configuration& configuration, const char* path) {
    ReplaceFailure failure = REPLACE_REFUSED;
    TextFile* file = openReplacement(path, &failure);
    if (file == nullptr) {
        reportError(failure == REPLACE_REFUSED ? REMOVE_FAILED : "\r\n\r\nError opening Config File:\r\n");
        return 0;
    }
    if (!writeSections(file, configuration)) {
        discardReplacement(file);
        reportError(WRITE_FAILED);
        return 0;
    }
    if (!commitReplacement(file, &failure)) {
        reportError(failure == REPLACE_NOT_PLACED ? REMOVE_FAILED : WRITE_FAILED);
        return 0;
    }
    return 1;
}

}  // namespace

std::size_t composeProfileText(const Profile& profile, char* text) {
    Room room{text, 0};
    composeProfile(room, profile, measureWords());
    return room.used;
}

std::size_t composeOptionLine(const Profile& profile, std::size_t option, char* text) {
    const ProfileOption& chosen = profileOptions[option];
    if (!isSet(profile, chosen)) {
        return 0;
    }
    Room room{text, 0};
    writeOption(room, profile, chosen, measureWords());
    return room.used;
}

int saveConfiguration(const Configuration* configuration) {
    consolePrint("\r\nSaving configuration...");
    // A kill while the new file is written waits until it is in place (or the failure
    // is known), so that no half-written new file is left behind.
    holdTerminationSignals();
    const int saved = replaceFile(*configuration, configFilePath());
    releaseTerminationSignals();
    if (saved != 0) {
        consolePrint("OK!\r\n");
    }
    return saved;
}
