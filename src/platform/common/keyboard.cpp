/*
 * Hands out keys one int at a time from the installed source, splitting an extended key over two
 * reads: 0 first, then its code, held meanwhile in pendingScanCode.
 */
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

int readKey() {
    if (pendingScanCode >= 0) {
        const int code = pendingScanCode;
        pendingScanCode = -1;
        return code;
    }
    if (keySource == nullptr) {
        __builtin_trap();  // the console session installs a source before anything reads
    }
    const DosKey key = keySource(keySourceContext);
    if (key.extended) {
        pendingScanCode = key.code;
        return 0;
    }
    return key.code;
}

void acceptPastedText(bool accept) { pasteAccepted = accept; }
bool pastedTextAccepted() { return pasteAccepted; }
