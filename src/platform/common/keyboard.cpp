#include "platform/keyboard.h"

namespace {

KeySource keySource = nullptr;
void* keySourceContext = nullptr;
int pendingScanCode = -1;
bool pasteAccepted = false;

}  // namespace

void setKeySource(KeySource source, void* context) {
    keySource = source;
    keySourceContext = context;
    // A scan code still waiting belongs to the old source and would otherwise be the first key
    // read from the new one.
    pendingScanCode = -1;
}

DosKey readDosKey() {
    if (pendingScanCode >= 0) {
        const auto code = static_cast<uint8_t>(pendingScanCode);
        pendingScanCode = -1;
        return DosKey{code, false};
    }
    if (keySource == nullptr) {
        __builtin_trap();  // the console session installs a source before anything reads
    }
    return keySource(keySourceContext);
}

int readKey() {
    const DosKey key = readDosKey();
    if (key.extended) {
        pendingScanCode = key.code;
        return 0;
    }
    return key.code;
}

void acceptPastedText(bool accept) { pasteAccepted = accept; }
bool pastedTextAccepted() { return pasteAccepted; }
