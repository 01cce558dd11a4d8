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

EditKey readEditKey() {
    const int key = readKey();
    if (key != 0) {
        return static_cast<EditKey>(key);
    }
    const int scanCode = readKey();
    if (scanCode == SCAN_INSERT) {
        return EDIT_INSERT;
    }
    for (const ExtendedEditKey& entry : extendedEditKeys) {
        if (entry.scanCode == scanCode) {
            return entry.key;
        }
    }
    return EDIT_NONE;
}
