#include "ui/editkey.h"

#include "platform/keyboard.h"

namespace {

// The five whose codes fit a byte; Insert is looked for on its own.
struct ExtendedEditKey {
    uint8_t scanCode;
    uint8_t key;
};

constexpr ExtendedEditKey extendedEditKeys[] = {
    {SCAN_UP, EDIT_UP},       {SCAN_DOWN, EDIT_DOWN},     {SCAN_LEFT, EDIT_LEFT},
    {SCAN_RIGHT, EDIT_RIGHT}, {SCAN_DELETE, EDIT_DELETE},
};

}  // namespace

// The key as a DOS keyboard read gives it, 0 and then the scan code of an extended key,
// taken whole.
EditKey readEditKey() {
    const DosKey key = readDosKey();
    if (!key.extended) {
        return key.code;
    }
    if (key.code == SCAN_INSERT) {
        return EDIT_INSERT;
    }
    for (const ExtendedEditKey& entry : extendedEditKeys) {
        if (entry.scanCode == key.code) {
            return entry.key;
        }
    }
    return EDIT_NONE;
}
