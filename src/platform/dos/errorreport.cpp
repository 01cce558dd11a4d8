// The failure report on DOS: the message, ": " and the text of the DOS error code that
// the failed call left, on the screen (DOS's standard error stream is the console).
#include "platform/errorreport.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos/doserror.h"
#include "platform/screen.h"

namespace {

// The codes, and their texts one after another in the same order, each ended by a zero
// byte: no pointer per text in the data segment, whose room is the heap's.
// clang-format off
constexpr uint16_t errorCodes[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0F, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x17, 0x19, 0x1A, 0x1B, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22,
    DOS_ERROR_DISK_FULL, 0x50, 0x52, 0x53,
    DOS_ERROR_DIRECTORY_FULL, DOS_ERROR_BACKUP_IS_SOURCE, DOS_ERROR_NAME_UNTOLD};
// clang-format on

constexpr char errorTexts[] =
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
    "Cannot tell the backup from the file being read\0";

}  // namespace

const char* dosErrorText(int code) {
    const char* text = errorTexts;
    for (const uint16_t known : errorCodes) {
        if (known == code) {
            return text;
        }
        text += std::strlen(text) + 1;
    }
    return "Unknown error";
}

void reportError(const char* message) { consolePrint("%s: %s\r\n", message, dosErrorText(errno)); }

// A DOS report goes only to the console in any case.
void keepReportsOnConsole(bool /*on*/) {}
