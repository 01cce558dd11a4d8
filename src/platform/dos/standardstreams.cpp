// The standard streams on DOS: handles 1 and 2, written with DOS's write call, so that
// the command interpreter's redirection takes the text; a line ends with CR LF.
#include <cstdint>
#include <cstring>

#include "platform/commandline.h"
#include "platform/dos/bios.h"

// The DOS start splits the command tail itself (start.cpp): nothing to convert.
void takeProgramArguments(int* /*argc*/, char*** /*argv*/) {}

const bool SLASH_OPTIONS = true;
const char* const COMMAND_NAME = "PELNOCFG";

namespace {

void writeHandle(uint16_t handle, const char* text, std::size_t length) {
    if (length == 0) {
        return;
    }
    DosRegisters r{
        0x4000, handle, static_cast<uint16_t>(length), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text)),
        0,      false};
    callDos(r);
}

void writeLines(uint16_t handle, const char* text) {
    std::size_t left = std::strlen(text);
    for (;;) {
        const char* end = static_cast<const char*>(std::memchr(text, '\n', left));
        if (end == nullptr) {
            writeHandle(handle, text, left);
            return;
        }
        const auto line = static_cast<std::size_t>(end - text);
        writeHandle(handle, text, line);
        writeHandle(handle, "\r\n", 2);
        text = end + 1;
        left -= line + 1;
    }
}

}  // namespace

void writeStandardOutput(const char* text) { writeLines(1, text); }
void writeStandardError(const char* text) { writeLines(2, text); }
