// The failure report on DOS: the message, ": " and the text of the DOS error code that
// the failed call left, on the screen (DOS's standard error stream is the console).
#include "platform/errorreport.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/codetable.h"
#include "platform/dos/doserror.h"
#include "platform/screen.h"

namespace {

// The codes, and their texts one after another in the same order, each ended by a zero
// byte (the last by the literal's own). The texts and the table of where each starts lie
// with the code, out of the data segment, whose room is the heap's.
// clang-format off
constexpr uint16_t errorCodes[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0F, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x17, 0x19, 0x1A, 0x1B, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22,
    DOS_ERROR_DISK_FULL, 0x50, 0x52, 0x53,
    DOS_ERROR_DIRECTORY_FULL, DOS_ERROR_BACKUP_IS_SOURCE, DOS_ERROR_NAME_UNTOLD};
// clang-format on

CODE_TABLE constexpr char errorTexts[] =
    "Invalid function\0"
    "File not found\0"
    "Path not found\0"
    "Too many open files\0"
    "Access denied\0"
    "Invalid handle\0"
    "Not enough memory\0"
    "Invalid drive\0"
    "Attempt to remove the current directory\0"
    "Not the same device\0"
    "No more files\0"
    "Disk write-protected\0"
    "Unknown unit\0"
    "Drive not ready\0"
    "Data error (CRC)\0"
    "Seek error\0"
    "Unknown media type\0"
    "Sector not found\0"
    "Write fault\0"
    "Read fault\0"
    "General failure\0"
    "Sharing violation\0"
    "Lock violation\0"
    "Invalid disk change\0"
    "Disk full\0"
    "File exists\0"
    "Cannot make directory entry\0"
    "Fail on INT 24\0"
    "Directory full, no room for another file\0"
    "The backup is the file being read\0"
    "Cannot tell the backup from the file being read";

constexpr std::size_t ERROR_COUNT = sizeof errorCodes / sizeof errorCodes[0];

struct ErrorEntry {
    uint16_t code;
    uint16_t text;  // where the code's text starts in errorTexts
};

// An entry for each code, then one whose text is where errorTexts ends: a text ends where
// the next entry's starts.
struct ErrorTable {
    ErrorEntry entries[ERROR_COUNT + 1];
};

constexpr ErrorTable makeErrorTable() {
    ErrorTable table{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < ERROR_COUNT && at < sizeof errorTexts; ++i) {
        table.entries[i] = {errorCodes[i], static_cast<uint16_t>(at)};
        while (errorTexts[at] != '\0') {
            ++at;
        }
        ++at;
    }
    table.entries[ERROR_COUNT] = {0, static_cast<uint16_t>(at)};
    return table;
}

CODE_TABLE constexpr ErrorTable errorTable = makeErrorTable();

constexpr bool textsFit() {
    for (std::size_t i = 0; i < ERROR_COUNT; ++i) {
        const ErrorEntry& entry = errorTable.entries[i];
        if (i > 0 && entry.text == 0) {
            return false;
        }
        if (errorTable.entries[i + 1].text - entry.text > DOS_ERROR_TEXT_SIZE) {
            return false;
        }
    }
    return errorTable.entries[ERROR_COUNT].text == sizeof errorTexts;
}
static_assert(textsFit(),
              "errorTexts needs one text for each entry of errorCodes, none longer than DOS_ERROR_TEXT_SIZE");

}  // namespace

void dosErrorText(int code, char* text) {
    for (std::size_t i = 0; i < ERROR_COUNT; ++i) {
        ErrorEntry entry[2];
        readCodeTable(entry, &errorTable.entries[i], sizeof entry);
        if (entry[0].code == code) {
            readCodeTable(text, errorTexts + entry[0].text, entry[1].text - entry[0].text);
            return;
        }
    }
    std::strcpy(text, "Unknown error");
}

void reportError(const char* message) {
    char text[DOS_ERROR_TEXT_SIZE];
    dosErrorText(errno, text);
    consolePrint("%s: %s\r\n", message, text);
}

// A DOS report goes only to the console in any case.
void keepReportsOnConsole(bool /*on*/) {}
