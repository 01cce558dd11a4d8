// Parses the INI file's lines into a configuration: the grammar, a profile's keys and
// their values. Finding, opening, locking and backing up the file is loadfile.h's work.
#pragma once

#include "config/configuration.h"
#include "platform/textfile.h"

// The head of every report of a failed read.
inline constexpr const char* READ_ERROR_HEAD = "\r\n\r\nError reading Config File:\r\n";

// What reading the lines leaves for the end-of-input tests.
struct LinesRead {
    bool mainSectionSeen;
    bool unknownOptionsSeen;
    bool outOfMemory;  // the reading stopped because memory ran out
};

// Reads and judges every line of iniFile into a new configuration, each line copied to
// backupFile as it is read, the one that stops the reading included (write errors are
// looked at when the backup is closed); without a backupFile nothing is copied.
// profilesOnly: the lines may start with a profile's header, as if a [Pelno] section
// stood before them (one that stands first is read as ever). nullptr after a printed error (read's
// outOfMemory then tells whether memory ran out).
Configuration* readConfiguration(TextFile* iniFile, TextFile* backupFile, LinesRead* read, bool profilesOnly = false);

// What the reader passes over, which a save does not write back: a comment (a comment
// line, or a key line's comment) and a profile's key that is none of its options (text
// and length: the key as it stands). Told as the lines are read, while a listener is set
// (nullptr, the start state, for none).
enum SkippedText { SKIPPED_COMMENT, SKIPPED_UNKNOWN_KEY };
using SkipListener = void (*)(SkippedText what, uint32_t line, const char* text, std::size_t length, void* context);
void setSkipListener(SkipListener listener, void* context);

// The end-of-input tests of what was read: a [Pelno] section and a [default] profile.
// Prints "OK!" and the warning of unknown options, or the error; false after an error.
bool judgeEndOfInput(const Configuration* configuration, const LinesRead& read);
