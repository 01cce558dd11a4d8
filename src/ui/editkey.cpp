#include "ui/editkey.h"

#include "platform/keyboard.h"

namespace {

struct ExtendedEditKey {
    uint8_t scanCode;
    EditKey key;
};

constexpr ExtendedEditKey extendedEditKeys[] = {
    {SCAN_UP, EDIT_UP},       {SCAN_DOWN, EDIT_DOWN},     {SCAN_LEFT, EDIT_LEFT},
    {SCAN_RIGHT, EDIT_RIGHT}, {SCAN_DELETE, EDIT_DELETE}, {SCAN_INSERT, EDIT_INSERT},
};

}  // namespace

EditKey readEditKey() {
    const int key = readKey();
    if (key != 0) {
        return static_cast<EditKey>(key);
    }
    const int scanCode = readKey();
    for (const ExtendedEditKey& entry : extendedEditKeys) {
        if (entry.scanCode == scanCode) {
            return entry.key;
        }
    }
    return EDIT_NONE;
}
