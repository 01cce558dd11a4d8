#include "platform/common/showntext.h"

#include <cstdint>

#include "platform/common/utf8.h"

namespace {

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// How many bytes of text the next character takes, and whether it is shown as it is
// (false: as one "?").
int nextCharacter(const char* text, bool* asItIs) {
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x20 || lead == 0x7F) {
        *asItIs = false;
        return 1;
    }
    if (lead < 0x80) {
        *asItIs = true;
        return 1;
    }
    const auto length = static_cast<int>(utf8SequenceLength(lead));
    int got = 1;
    while (got < length && isContinuation(static_cast<uint8_t>(text[got]))) {
        ++got;
    }
    if (length == 0 || got < length) {
        // A byte of no whole UTF-8 sequence: shown unless it is a C1 control.
        *asItIs = lead > 0x9F;
        return 1;
    }
    *asItIs = !(lead == 0xC2 && static_cast<uint8_t>(text[1]) <= 0x9F);
    return length;
}

}  // namespace

const char* shownText(const char* text, char* out, std::size_t room) {
    std::size_t used = 0;
    while (*text != '\0') {
        bool asItIs = true;
        const int length = nextCharacter(text, &asItIs);
        const std::size_t needed = asItIs ? static_cast<std::size_t>(length) : 1;
        if (used + needed + 1 > room) {
            break;
        }
        if (asItIs) {
            for (int i = 0; i < length; ++i) {
                out[used++] = text[i];
            }
        } else {
            out[used++] = '?';
        }
        text += length;
    }
    out[used] = '\0';
    return out;
}

bool writeShownText(const char* text, bool (*write)(const char* piece)) {
    constexpr std::size_t PIECE = 48;
    char piece[PIECE + 1];
    while (*text != '\0') {
        std::size_t used = 0;
        while (*text != '\0' && used + 4 <= PIECE) {
            bool asItIs = true;
            const int length = nextCharacter(text, &asItIs);
            if (asItIs) {
                for (int i = 0; i < length; ++i) {
                    piece[used++] = text[i];
                }
            } else {
                piece[used++] = '?';
            }
            text += length;
        }
        piece[used] = '\0';
        if (!write(piece)) {
            return false;
        }
    }
    return true;
}
