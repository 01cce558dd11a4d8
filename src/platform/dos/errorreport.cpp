// The failure report on DOS: the message, ": " and the text of the DOS error code that
// the failed call left, on the screen (DOS's standard error stream is the console).
#include "platform/errorreport.h"

#include <cerrno>

#include "platform/dos/doserror.h"
#include "platform/screen.h"

namespace {

struct ErrorText {
    int code;
    const char* text;
};

constexpr ErrorText errorTexts[] = {
    {0x01, "Invalid function"},
    {0x02, "File not found"},
    {0x03, "Path not found"},
    {0x04, "Too many open files"},
    {0x05, "Access denied"},
    {0x06, "Invalid handle"},
    {0x08, "Not enough memory"},
    {0x0F, "Invalid drive"},
    {0x10, "Attempt to remove the current directory"},
    {0x11, "Not the same device"},
    {0x12, "No more files"},
    {0x13, "Disk write-protected"},
    {0x14, "Unknown unit"},
    {0x15, "Drive not ready"},
    {0x17, "Data error (CRC)"},
    {0x19, "Seek error"},
    {0x1A, "Unknown media type"},
    {0x1B, "Sector not found"},
    {0x1D, "Write fault"},
    {0x1E, "Read fault"},
    {0x1F, "General failure"},
    {0x20, "Sharing violation"},
    {0x21, "Lock violation"},
    {0x22, "Invalid disk change"},
    {DOS_ERROR_DISK_FULL, "Disk full"},
    {0x50, "File exists"},
    {0x52, "Cannot make directory entry"},
    {0x53, "Fail on INT 24"},
    {DOS_ERROR_DIRECTORY_FULL, "Directory full, no room for another file"},
    {DOS_ERROR_BACKUP_IS_SOURCE, "The backup is the file being read"},
    {DOS_ERROR_NAME_UNTOLD, "Cannot tell the backup from the file being read"},
};

}  // namespace

const char* dosErrorText(int code) {
    for (const ErrorText& entry : errorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return "Unknown error";
}

void reportError(const char* message) { consolePrint("%s: %s\r\n", message, dosErrorText(errno)); }
