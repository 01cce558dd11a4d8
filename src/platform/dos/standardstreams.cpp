// The standard streams on DOS: handles 1 and 2, written with DOS's write call, so that
// the command interpreter's redirection takes the text; a line ends with CR LF.
#include <cstdint>
#include <cstring>

#include "platform/commandline.h"
#include "platform/dos/bios.h"
#include "platform/dos/doserror.h"

// The DOS start splits the command tail itself (start.cpp): nothing to convert.
void takeProgramArguments(int* /*argc*/, char*** /*argv*/) {}

const bool SLASH_OPTIONS = true;
const char* const COMMAND_NAME = "PELNOCFG";

const char* const HELP_PLACES =
    "             C:\\data\\pelno\\pelno.ini, then pelno.ini in the current\n"
    "             directory\n";
const char* const HELP_MANUAL = "The manual: PELNOCFG.TXT, beside PELNOCFG.COM\n";

namespace {

int lastWriteError = 0;

// One write (40h); a write that DOS takes only in part found the disk full.
bool writeHandle(uint16_t handle, const char* text, std::size_t length) {
    if (length == 0) {
        return true;
    }
    DosRegisters r{
        0x4000, handle, static_cast<uint16_t>(length), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text)),
        0,      false};
    callDos(r);
    if (r.carry) {
        lastWriteError = r.ax;
        return false;
    }
    if (r.ax != length) {
        lastWriteError = DOS_ERROR_DISK_FULL;
        return false;
    }
    return true;
}

bool writeLines(uint16_t handle, const char* text) {
    std::size_t left = std::strlen(text);
    for (;;) {
        const char* end = static_cast<const char*>(std::memchr(text, '\n', left));
        if (end == nullptr) {
            return writeHandle(handle, text, left);
        }
        const auto line = static_cast<std::size_t>(end - text);
        if (!writeHandle(handle, text, line) || !writeHandle(handle, "\r\n", 2)) {
            return false;
        }
        text = end + 1;
        left -= line + 1;
    }
}

}  // namespace

bool writeStandardOutput(const char* text) { return writeLines(1, text); }
bool writeStandardError(const char* text) { return writeLines(2, text); }
bool writeStandardBytes(const char* bytes, std::size_t length) { return writeHandle(1, bytes, length); }
const char* standardStreamError() {
    // The text is asked for once, to say why the program ends.
    static char text[DOS_ERROR_TEXT_SIZE];
    dosErrorText(lastWriteError, text);
    return text;
}
