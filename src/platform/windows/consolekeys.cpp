#include "platform/windows/consolekeys.h"

#include "platform/hosted/cp437.h"

namespace {

struct ExtendedKey {
    uint16_t virtualKey;
    uint8_t scanCode;
};

// The keys DOS gives as 0 and a scan code, by the virtual key the console names them
// with (the grey keys and the keypad's with NumLock off alike).
constexpr ExtendedKey extendedKeys[] = {
    {VKEY_UP, SCAN_UP},         {VKEY_DOWN, SCAN_DOWN},     {VKEY_LEFT, SCAN_LEFT},  {VKEY_RIGHT, SCAN_RIGHT},
    {VKEY_HOME, SCAN_HOME},     {VKEY_END, SCAN_END},       {VKEY_PRIOR, SCAN_PGUP}, {VKEY_NEXT, SCAN_PGDN},
    {VKEY_INSERT, SCAN_INSERT}, {VKEY_DELETE, SCAN_DELETE},
};

constexpr uint8_t functionScanCodes[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F,     0x40,
                                         0x41, 0x42, 0x43, 0x44, SCAN_F11, SCAN_F12};

constexpr uint8_t EXTENDED_PREFIX = 0xE0;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t SCAN_SYSTEM_REQUEST = 0x54;
constexpr uint8_t PAUSE_BYTES[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
constexpr uint8_t PRINT_SCREEN_PRESS[] = {0xE0, 0x2A, 0xE0, 0x37};
constexpr uint8_t PRINT_SCREEN_RELEASE[] = {0xE0, 0xB7, 0xE0, 0xAA};

template <std::size_t N>
int copyBytes(const uint8_t (&bytes)[N], uint8_t out[6]) {
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = bytes[i];
    }
    return static_cast<int>(N);
}

}  // namespace

bool dosKeyForConsoleKey(const ConsoleKeyEvent& event, DosKey* out) {
    // A character typed as Alt and its number on the keypad comes with Alt's release.
    const bool altNumber = !event.down && event.virtualKey == VKEY_MENU && event.character != 0;
    if (!event.down && !altNumber) {
        return false;
    }
    for (const ExtendedKey& entry : extendedKeys) {
        if (entry.virtualKey == event.virtualKey) {
            *out = DosKey{entry.scanCode, true};
            return true;
        }
    }
    if (event.virtualKey >= VKEY_F1 && event.virtualKey <= VKEY_F12) {
        *out = DosKey{functionScanCodes[event.virtualKey - VKEY_F1], true};
        return true;
    }
    if (event.virtualKey == VKEY_TAB && (event.controlState & CONSOLE_SHIFT_PRESSED) != 0) {
        *out = DosKey{0x0F, true};  // Shift-Tab, as DOS reports it
        return true;
    }
    if (event.virtualKey == VKEY_CANCEL) {
        *out = DosKey{3, false};
        return true;
    }
    if (event.character == 0) {
        return false;
    }
    if (event.character < 0x80) {
        *out = DosKey{static_cast<uint8_t>(event.character == 127 ? 8 : event.character), false};
        return true;
    }
    const int byte = unicodeToCp437(event.character);
    if (byte < 0) {
        return false;
    }
    *out = DosKey{static_cast<uint8_t>(byte), false};
    return true;
}

int setOneBytesForConsoleKey(const ConsoleKeyEvent& event, uint8_t out[6]) {
    const auto scanCode = static_cast<uint8_t>(event.scanCode & 0x7F);
    if (event.virtualKey == VKEY_PAUSE) {
        return event.down ? copyBytes(PAUSE_BYTES, out) : 0;
    }
    // Alt and Print Screen is SysRq, a key of its own (54) that needs no correction.
    if (event.virtualKey == VKEY_SNAPSHOT && scanCode != SCAN_SYSTEM_REQUEST) {
        return event.down ? copyBytes(PRINT_SCREEN_PRESS, out) : copyBytes(PRINT_SCREEN_RELEASE, out);
    }
    if (scanCode == 0) {
        return 0;
    }
    const bool extended = (event.controlState & CONSOLE_ENHANCED_KEY) != 0 && event.virtualKey != VKEY_NUMLOCK;
    int count = 0;
    if (extended) {
        out[count++] = EXTENDED_PREFIX;
    }
    out[count++] = static_cast<uint8_t>(event.down ? scanCode : scanCode | BREAK_BIT);
    return count;
}
