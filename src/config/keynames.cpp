#include "config/keynames.h"

#include <cstddef>
#include <cstring>

#include "config/textcompare.h"
#include "platform/codetable.h"

namespace {

// The table lies with the code (in the DOS program, outside the data segment that the heap
// shares) and is read a name at a time: one byte a key (the make code, with bit 7 set for
// a key sent after the 0xE0 prefix; make codes are below 0x80) and, in the same order, the
// names, each in a slot of its own.
constexpr uint8_t EXTENDED = 0x80;

// clang-format off
CODE_TABLE constexpr uint8_t keyCodes[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
    0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
    0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B,
    0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x57, 0x58,
    // The extended keys. Pause sends E1 1D 45 and no release; with Ctrl held (Break) it
    // sends E0 46, the one code of its own a capture gets from that key.
    EXTENDED | 0x1C, EXTENDED | 0x1D, EXTENDED | 0x35, EXTENDED | 0x37, EXTENDED | 0x38,
    EXTENDED | 0x46, EXTENDED | 0x47, EXTENDED | 0x48, EXTENDED | 0x49, EXTENDED | 0x4B,
    EXTENDED | 0x4D, EXTENDED | 0x4F, EXTENDED | 0x50, EXTENDED | 0x51, EXTENDED | 0x52,
    EXTENDED | 0x53, EXTENDED | 0x5B, EXTENDED | 0x5C, EXTENDED | 0x5D,
};
// clang-format on

// clang-format off
CODE_TABLE constexpr char keyNames[][KEY_NAME_MAX + 1] = {
    "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab", "Q", "W", "E",
    "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "LCtrl", "A", "S", "D", "F", "G", "H", "J", "K",
    "L", ";", "'", "`", "LShift", "\\", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "RShift", "KP*",
    "LAlt", "Space", "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NumLock",
    "ScrollLock", "KP7", "KP8", "KP9", "KP-", "KP4", "KP5", "KP6", "KP+", "KP1", "KP2", "KP3", "KP0", "KP.",
    "F11", "F12", "KPEnter", "RCtrl", "KP/", "PrtSc", "RAlt", "Pause", "Home", "Up", "PgUp", "Left",
    "Right", "End", "Down", "PgDn", "Insert", "Delete", "LWin", "RWin", "Menu",
};
// clang-format on

constexpr std::size_t KEY_COUNT = sizeof keyCodes;
static_assert(sizeof keyNames / sizeof keyNames[0] == KEY_COUNT,
              "keyNames needs one name for each entry of keyCodes, in its order");

// The name scanCodeName answers, copied out of the table.
char nameAsked[KEY_NAME_MAX + 1];

}  // namespace

const char* scanCodeName(uint16_t code) {
    const unsigned prefix = code >> 8U;
    const unsigned make = code & 0xFFU;
    if ((prefix != 0 && prefix != 0xE0) || make >= EXTENDED) {
        return nullptr;
    }
    uint8_t codes[KEY_COUNT];
    readCodeTable(codes, keyCodes, sizeof codes);
    const auto* found = static_cast<const uint8_t*>(
        std::memchr(codes, static_cast<int>(prefix != 0 ? make | EXTENDED : make), KEY_COUNT));
    if (found == nullptr) {
        return nullptr;
    }
    readCodeTable(nameAsked, keyNames[found - codes], sizeof nameAsked);
    return nameAsked;
}

bool scanCodeFromName(const char* text, uint16_t* code) {
    if (std::strlen(text) > static_cast<std::size_t>(KEY_NAME_MAX)) {
        return false;
    }
    char name[KEY_NAME_MAX + 1];
    for (std::size_t i = 0; i < KEY_COUNT; ++i) {
        readCodeTable(name, keyNames[i], sizeof name);
        if (compareNoCase(name, text) == 0) {
            uint8_t entry = 0;
            readCodeTable(&entry, &keyCodes[i], 1);
            *code = (entry & EXTENDED) != 0 ? static_cast<uint16_t>(0xE000U | (entry & 0x7FU)) : entry;
            return true;
        }
    }
    return false;
}
