#include "config/writer.h"

#include <cstddef>

#include "config/options.h"
#include "platform/errorreport.h"
#include "platform/screen.h"
#include "platform/signalhold.h"
#include "platform/textfile.h"

namespace {

constexpr const char* WRITE_FAILED = "\r\n\r\nError writing Config File:\r\n";
constexpr const char* REMOVE_FAILED = "\r\nError removin Config File:\r\n";

// One line of a profile, composed in place and written with one write. A profile line
// is short and there are many of them: composing them here costs a fraction of what
// a printf-style format costs per line, and needs no heap.
struct Line {
    char text[48];  // the longest is "TPMRight=KEY_SELECT"
    std::size_t length;
};

// Appends at most maximum characters of part, and never more than the line holds.
void append(Line& line, const char* part, std::size_t maximum) {
    const std::size_t room = sizeof line.text - 1 - line.length;  // the "\n" stays free
    const std::size_t limit = maximum < room ? maximum : room;
    for (std::size_t i = 0; i < limit && part[i] != '\0'; ++i) {
        line.text[line.length++] = part[i];
    }
}

void append(Line& line, const char* part) { append(line, part, sizeof line.text); }

// Two upper-case hexadecimal digits.
void appendHex(Line& line, uint8_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char pair[3] = {digits[byte >> 4], digits[byte & 0x0F], '\0'};
    append(line, pair);
}

// Ends the line and writes it: false when the write fails.
bool writeLine(TextFile* file, Line& line) {
    line.text[line.length++] = '\n';
    return writeTextChars(file, line.text, line.length);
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

bool writeOption(TextFile* file, const Profile& profile, const ProfileOption& option) {
    Line line{};
    append(line, option.key);
    append(line, "=");
    if (option.kind == OPTION_SCAN_CODE) {
        appendScanCode(line, profile, option.binding);
    } else {
        append(line, option.words[profile.*option.value]);
    }
    return writeLine(file, line);
}

// One write per line; false at the first one that fails.
bool writeProfile(TextFile* file, const Profile& profile) {
    Line header{};
    append(header, "[");
    append(header, profile.name, sizeof profile.name);
    append(header, "]");
    if (!writeLine(file, header)) {
        return false;
    }
    for (const ProfileOption* option : optionsInFileOrder.option) {
        if (isSet(profile, *option) && !writeOption(file, profile, *option)) {
            return false;
        }
    }
    return writeText(file, "\n");
}

bool writeSections(TextFile* file, const Configuration& configuration) {
    if (!printText(file, "[Pelno]\nLogFile=%s\n\n", configuration.logFile)) {
        return false;
    }
    for (uint32_t slot = 0; slot < configuration.profileCount; ++slot) {
        if (!writeProfile(file, *configuration.profiles[slot])) {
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

int saveConfiguration(const Configuration* configuration) {
    consolePrint("\r\nSaving configuration...");
    // A kill while the new file is written waits until it is in place (or the failure
    // is known), so that no half-written new file is left behind.
    holdTerminationSignals();
    const int saved = replaceFile(*configuration, configSearchPaths[configPathIndex]);
    releaseTerminationSignals();
    if (saved != 0) {
        consolePrint("OK!\r\n");
    }
    return saved;
}
