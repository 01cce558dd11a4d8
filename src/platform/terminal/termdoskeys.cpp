#include "platform/terminal/termdoskeys.h"

#include "platform/hosted/cp437.h"
#include "platform/terminal/keytable.h"
#include "platform/terminal/kittyprobe.h"
#include "platform/terminal/termcapture.h"
#include "platform/terminal/terminal.h"

bool dosKeyFor(const TermKey& key, DosKey* out) {
    if (key.type == TermKeyType::Character) {
        if (key.character == 127) {
            *out = DosKey{8, false};  // Backspace, whichever byte the terminal sends
            return true;
        }
        if (key.character == '\n') {
            *out = DosKey{13, false};  // Enter, as the keypad's Enter comes from some terminals
            return true;
        }
        if (key.character < 0x80) {
            *out = DosKey{static_cast<uint8_t>(key.character), false};
            return true;
        }
        const int byte = unicodeToCp437(key.character);
        if (byte < 0) {
            return false;
        }
        *out = DosKey{static_cast<uint8_t>(byte), false};
        return true;
    }
    const KeyIdentity* identity = keyByType(key.type, key.function);
    if (identity == nullptr || identity->dosCode == 0) {
        return false;
    }
    *out = DosKey{identity->dosCode, true};
    return true;
}

DosKey readTerminalDosKey() {
    for (;;) {
        TermKey key{};
        readKeyPastLateKittyAnswers(TERMINAL_KEYS, &key, -1);
        if (isHeldKeyRepeat(heldKey(), key, std::chrono::steady_clock::now())) {
            continue;  // the key just captured, still held
        }
        DosKey dos{};
        if (dosKeyFor(key, &dos)) {
            return dos;
        }
    }
}
