#include "config/keynames.h"

#include <cstddef>

#include "config/textcompare.h"

namespace {

// The table is packed for the DOS program, whose code, data and heap share one 64 KB
// segment: one byte a key (the make code, with bit 7 set for a key sent after the 0xE0
// prefix; make codes are below 0x80) and one string of the names in the same order, each
// ended by a NUL. About 430 bytes in all.
constexpr uint8_t EXTENDED = 0x80;

// clang-format off
constexpr uint8_t keyCodes[] = {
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
constexpr char keyNameText[] =
    "Esc\0" "1\0" "2\0" "3\0" "4\0" "5\0" "6\0" "7\0" "8\0" "9\0" "0\0" "-\0" "=\0" "Backspace\0"
    "Tab\0" "Q\0" "W\0" "E\0" "R\0" "T\0" "Y\0" "U\0" "I\0" "O\0" "P\0" "[\0" "]\0" "Enter\0"
    "LCtrl\0" "A\0" "S\0" "D\0" "F\0" "G\0" "H\0" "J\0" "K\0" "L\0" ";\0" "'\0" "`\0" "LShift\0"
    "\\\0" "Z\0" "X\0" "C\0" "V\0" "B\0" "N\0" "M\0" ",\0" ".\0" "/\0" "RShift\0" "KP*\0" "LAlt\0"
    "Space\0" "CapsLock\0" "F1\0" "F2\0" "F3\0" "F4\0" "F5\0" "F6\0" "F7\0" "F8\0" "F9\0" "F10\0"
    "NumLock\0" "ScrollLock\0" "KP7\0" "KP8\0" "KP9\0" "KP-\0" "KP4\0" "KP5\0" "KP6\0" "KP+\0"
    "KP1\0" "KP2\0" "KP3\0" "KP0\0" "KP.\0" "F11\0" "F12\0" "KPEnter\0" "RCtrl\0" "KP/\0" "PrtSc\0"
    "RAlt\0" "Pause\0" "Home\0" "Up\0" "PgUp\0" "Left\0" "Right\0" "End\0" "Down\0" "PgDn\0"
    "Insert\0" "Delete\0" "LWin\0" "RWin\0" "Menu";
// clang-format on

constexpr std::size_t KEY_COUNT = sizeof keyCodes;

constexpr std::size_t countNames() {
    std::size_t count = 0;
    for (const char c : keyNameText) {
        count += c == '\0' ? 1 : 0;
    }
    return count;
}
static_assert(countNames() == KEY_COUNT, "keyNameText needs one name for each entry of keyCodes, in its order");

constexpr uint16_t codeOf(uint8_t entry) {
    return (entry & EXTENDED) != 0 ? static_cast<uint16_t>(0xE000 | (entry & 0x7F)) : entry;
}

// The name that follows the one at name.
const char* nextName(const char* name) {
    while (*name != '\0') {
        ++name;
    }
    return name + 1;
}

}  // namespace

const char* scanCodeName(uint16_t code) {
    const char* name = keyNameText;
    for (std::size_t i = 0; i < KEY_COUNT; ++i, name = nextName(name)) {
        if (codeOf(keyCodes[i]) == code) {
            return name;
        }
    }
    return nullptr;
}

bool scanCodeFromName(const char* text, uint16_t* code) {
    const char* name = keyNameText;
    for (std::size_t i = 0; i < KEY_COUNT; ++i, name = nextName(name)) {
        if (compareNoCase(name, text) == 0) {
            *code = codeOf(keyCodes[i]);
            return true;
        }
    }
    return false;
}
