#include "config/writer.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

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
// line is short and there are many of them: each is made of pieces prepared once a save
// (the key and its '=', a word and its CR LF), moved as whole pieces of four bytes, so
// that a line costs a few moves and no measuring, no format and no call.
constexpr std::size_t KEY_SLOT = 16;          // the longest key and '=' ("ScreenUpdate=") and room
constexpr std::size_t WORD_SLOT = 12;         // the longest word and CR LF ("KEY_SELECT\r\n")
constexpr std::size_t BINDING_KEY_SLOT = 12;  // the longest binding key and '=' ("KEY_SELECT=")

// The header, the option lines and the empty line: at most a slot for the key, one for
// the value (a word, or four digits and CR LF), a header's name and brackets.
constexpr std::size_t PROFILE_TEXT_MOST =
    PROFILE_NAME_MAX + 4 + PROFILE_OPTION_COUNT * (KEY_SLOT + WORD_SLOT) + 2 + SHORT_BYTES_LEAST;
static_assert(PROFILE_TEXT_MOST <= TEXT_ROOM_MOST,
              "a profile's longest lines outgrow the room a write composes them in: raise TEXT_ROOM_MOST "
              "(platform/textfile.h) and the write blocks of the builds that hold it");
static_assert(PROFILE_TEXT_MOST <= PROFILE_TEXT_BYTES,
              "a profile's longest lines outgrow the text one profile is written into: raise PROFILE_TEXT_BYTES "
              "(config/writer.h)");

// Every key with its '=' and every word with its CR LF fits the slot its piece is moved
// in whole (a key slot is moved as 16 bytes, a binding's key and a word as 12).
constexpr bool textsFitTheirSlots() {
    for (const ProfileOption& option : profileOptions) {
        const std::size_t keyRoom = option.kind == OPTION_SCAN_CODE ? BINDING_KEY_SLOT : KEY_SLOT;
        if (textLength(option.key) + 1U > keyRoom) {
            return false;
        }
        for (int word = 0; option.kind == OPTION_WORD && word <= option.highestValue; ++word) {
            if (textLength(option.words[word]) + 2U > WORD_SLOT) {
                return false;
            }
        }
    }
    return true;
}
static_assert(textsFitTheirSlots(),
              "an option's key or word outgrows the writer's pieces: raise KEY_SLOT, BINDING_KEY_SLOT or WORD_SLOT "
              "(config/writer.cpp) and the moves that copy a piece whole");

// Where the word options stand among the written lines: before the bindings and after.
constexpr bool bindingsInOneRun() {
    for (const ProfileOption& option : profileOptions) {
        const bool bindingPlace = option.fileOrder >= FILE_FIRST_BINDING && option.fileOrder < FILE_FIRST_TOUCHPAD;
        if (bindingPlace != (option.kind == OPTION_SCAN_CODE) ||
            (bindingPlace && option.fileOrder != FILE_FIRST_BINDING + option.binding)) {
            return false;
        }
    }
    return true;
}
static_assert(bindingsInOneRun(), "the writer writes the bindings in one run, in binding order");

constexpr bool namesBindings(const ProfileOption& option) {
    return std::string_view(option.words[0]) == std::string_view(bindingKeyNames[0]);
}

// The word pieces: every word option's words up to its highest value, the binding names
// once for the options that name a binding.
constexpr std::size_t WORD_PIECES = [] {
    std::size_t count = BINDING_COUNT;
    for (const ProfileOption& option : profileOptions) {
        count += option.kind == OPTION_WORD && !namesBindings(option) ? option.highestValue + 1U : 0U;
    }
    return count;
}();

// A word option's line as the writer needs it: where the profile record holds its value
// and its presence bit, and its pieces.
struct WordLine {
    uint8_t valueOffset;
    // The 16 bits at maskOffset, anded with maskBits, are not 0 when the line is written:
    // the presence mask and bit, or for an option without one its value (and the byte
    // after it, masked off).
    uint8_t maskOffset;
    uint16_t maskBits;
    uint8_t keyLength;
    uint8_t firstWord;  // where the option's words start among the word pieces
};

constexpr std::size_t WORD_OPTIONS = PROFILE_OPTION_COUNT - BINDING_COUNT;

struct Pieces {
    // By the place of the line: the key and '=' in the first keyLength bytes.
    char key[PROFILE_OPTION_COUNT][KEY_SLOT];
    uint8_t bindingKeyLength[BINDING_COUNT];
    // The word options by the place of their lines, the bindings left out.
    WordLine wordLine[WORD_OPTIONS];
    char word[WORD_PIECES][WORD_SLOT];  // a word and CR LF in the first wordLength bytes
    uint8_t wordLength[WORD_PIECES];
    uint16_t hexPair[256];  // each byte's two upper-case hexadecimal digits, as they stand in the file
};

// The byte offset of a member of the profile record.
template <typename Member>
uint8_t offsetIn(Member Profile::*member) {
    const Profile probe{};
    return static_cast<uint8_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                reinterpret_cast<const char*>(&probe));
}

// A piece: the text (at most size characters) and the end behind it, no terminator.
void preparePiece(char* slot, std::size_t size, const char* text, std::string_view end, uint8_t* length) {
    const std::size_t textLength = strnlen(text, size);
    std::memcpy(slot, text, textLength);
    std::memcpy(slot + textLength, end.data(), end.size());
    *length = static_cast<uint8_t>(textLength + end.size());
}

// The index of a word option's line among the word options': its place, the bindings'
// places left out.
std::size_t wordLineIndex(std::size_t place) { return place < FILE_FIRST_BINDING ? place : place - BINDING_COUNT; }

void prepareWordLine(Pieces& pieces, const ProfileOption& option, uint8_t keyLength, uint8_t firstWord) {
    WordLine& line = pieces.wordLine[wordLineIndex(option.fileOrder)];
    line.valueOffset = offsetIn(option.value);
    if (option.presenceMask != nullptr) {
        line.maskOffset = offsetIn(option.presenceMask);
        line.maskBits = option.presenceBit;
    } else {
        line.maskOffset = line.valueOffset;
        line.maskBits = 0xFF;  // the value's byte, little-endian
    }
    line.keyLength = keyLength;
    line.firstWord = firstWord;
}

void preparePieces(Pieces& pieces) {
    std::memset(&pieces, 0, sizeof pieces);
    std::size_t words = 0;
    int bindingNames = -1;
    for (const ProfileOption* option : optionsInFileOrder.option) {
        const std::size_t place = option->fileOrder;
        uint8_t keyLength = 0;
        preparePiece(pieces.key[place], KEY_SLOT - 1, option->key, "=", &keyLength);
        if (option->kind != OPTION_WORD) {
            pieces.bindingKeyLength[option->binding] = keyLength;
            continue;
        }
        if (namesBindings(*option) && bindingNames >= 0) {
            prepareWordLine(pieces, *option, keyLength, static_cast<uint8_t>(bindingNames));
            continue;
        }
        prepareWordLine(pieces, *option, keyLength, static_cast<uint8_t>(words));
        if (namesBindings(*option)) {
            bindingNames = static_cast<int>(words);
        }
        for (int value = 0; value <= option->highestValue; ++value, ++words) {
            preparePiece(pieces.word[words], WORD_SLOT - 2, option->words[value], "\r\n", &pieces.wordLength[words]);
        }
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char pair[2] = {digits[byte >> 4], digits[byte & 0x0F]};
        __builtin_memcpy(&pieces.hexPair[byte], pair, sizeof pair);
    }
}

[[gnu::always_inline]] inline void copyTwelve(char* to, const char* from) {
    copyFour(to, from);
    copyFour(to + SHORT_BYTES_LEAST, from + SHORT_BYTES_LEAST);
    copyFour(to + 2 * SHORT_BYTES_LEAST, from + 2 * SHORT_BYTES_LEAST);
}

[[gnu::always_inline]] inline char* putLineEnd(char* out) {
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}

[[gnu::always_inline]] inline char* putHex(char* out, const Pieces& pieces, uint8_t byte) {
    __builtin_memcpy(out, &pieces.hexPair[byte], 2);
    return out + 2;
}

// The lines of the word options at the places from first to before end.
char* putWordLines(char* out, const Profile& profile, const Pieces& pieces, std::size_t first, std::size_t end) {
    const auto* record = reinterpret_cast<const unsigned char*>(&profile);
    for (std::size_t place = first; place < end; ++place) {
        const WordLine& line = pieces.wordLine[wordLineIndex(place)];
        uint16_t mask = 0;
        __builtin_memcpy(&mask, record + line.maskOffset, sizeof mask);
        if ((mask & line.maskBits) == 0) {
            continue;
        }
        const char* key = pieces.key[place];
        copyTwelve(out, key);
        copyFour(out + 3 * SHORT_BYTES_LEAST, key + 3 * SHORT_BYTES_LEAST);
        out += line.keyLength;
        const std::size_t word = line.firstWord + std::size_t{record[line.valueOffset]};
        copyTwelve(out, pieces.word[word]);
        out += pieces.wordLength[word];
    }
    return out;
}

// A binding's line, when it is bound. Scan codes of ordinary keys take two digits,
// extended ones four, high byte first.
[[gnu::always_inline]] inline char* putBindingLine(char* out, const Profile& profile, const Pieces& pieces,
                                                   int binding) {
    static_assert(BINDING_KEY_SLOT <= KEY_SLOT);
    if ((profile.keyMask & (1U << binding)) == 0) {
        return out;
    }
    copyTwelve(out, pieces.key[FILE_FIRST_BINDING + binding]);
    out += pieces.bindingKeyLength[binding];
    if (profile.scanHigh[binding] != 0) {
        out = putHex(out, pieces, profile.scanHigh[binding]);
    }
    return putLineEnd(putHex(out, pieces, profile.scanLow[binding]));
}

char* putBindingLines(char* out, const Profile& profile, const Pieces& pieces) {
    for (int binding = 0; binding < BINDING_COUNT; ++binding) {
        out = putBindingLine(out, profile, pieces, binding);
    }
    return out;
}

// "[name]": the name is at most PROFILE_NAME_MAX characters; its field is moved whole.
char* putHeader(char* out, const Profile& profile) {
    static_assert(PROFILE_NAME_MAX == 2 * SHORT_BYTES_LEAST);
    out[0] = '[';
    copyFour(out + 1, profile.name);
    copyFour(out + 1 + SHORT_BYTES_LEAST, profile.name + SHORT_BYTES_LEAST);
    out += 1 + strnlen(profile.name, PROFILE_NAME_MAX);
    out[0] = ']';
    return putLineEnd(out + 1);
}

// The header, the options' lines in the file's order and the empty line, at out (with
// room for PROFILE_TEXT_MOST bytes); answers their end.
char* putProfile(char* out, const Profile& profile, const Pieces& pieces) {
    out = putHeader(out, profile);
    out = putWordLines(out, profile, pieces, 0, FILE_FIRST_BINDING);
    out = putBindingLines(out, profile, pieces);
    out = putWordLines(out, profile, pieces, FILE_FIRST_TOUCHPAD, PROFILE_OPTION_COUNT);
    return putLineEnd(out);
}

// The profile's lines composed in the file's block; false when the block could not be
// written out to make room for them.
bool writeProfile(TextFile* file, const Profile& profile, const Pieces& pieces) {
    char* const start = textRoom(file, PROFILE_TEXT_MOST);
    if (start == nullptr) {
        return false;
    }
    return endText(file, static_cast<std::size_t>(putProfile(start, profile, pieces) - start));
}

bool writeSections(TextFile* file, const Configuration& configuration) {
    if (!printText(file, "[Pelno]\nLogFile=%s\n\n", configuration.logFile)) {
        return false;
    }
    Pieces pieces;
    preparePieces(pieces);
    for (uint32_t slot = 0; slot < configuration.profileCount; ++slot) {
        if (!writeProfile(file, *configuration.profiles[slot], pieces)) {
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
    Pieces pieces;
    preparePieces(pieces);
    return static_cast<std::size_t>(putProfile(text, profile, pieces) - text);
}

std::size_t composeOptionLine(const Profile& profile, std::size_t option, char* text) {
    Pieces pieces;
    preparePieces(pieces);
    const ProfileOption& chosen = profileOptions[option];
    char* const end = chosen.kind == OPTION_SCAN_CODE
                          ? putBindingLine(text, profile, pieces, chosen.binding)
                          : putWordLines(text, profile, pieces, chosen.fileOrder, chosen.fileOrder + 1U);
    return static_cast<std::size_t>(end - text);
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
