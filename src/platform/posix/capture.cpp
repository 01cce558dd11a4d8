#include "platform/capture.h"

#include "platform/captureloop.h"
#include "platform/posix/kittycapture.h"
#include "platform/posix/kittyprobe.h"
#include "platform/posix/termcapture.h"
#include "platform/posix/terminal.h"
#include "platform/posix/vtkeyboard.h"
#include "platform/win32mode.h"

namespace {

RawByteSource rawByteSource = nullptr;
void* rawByteSourceContext = nullptr;

uint16_t captureFromRawByteSource() {
    uint16_t value = 0;
    runCaptureLoop(
        scanRing, win32Mode,
        [](ScanRing& ring) {
            const int byte = rawByteSource(rawByteSourceContext);
            if (byte < 0) {
                return false;
            }
            pushScanByte(ring, static_cast<uint8_t>(byte));
            return true;
        },
        &value);
    return value;
}

}  // namespace

void setRawByteSourceForTesting(RawByteSource source, void* context) {
    rawByteSource = source;
    rawByteSourceContext = context;
}

uint16_t captureScanCode() {
    if (rawByteSource != nullptr) {
        return captureFromRawByteSource();
    }
    presentScreen();  // the caller's prompt
    uint16_t value = 0;
    const ConsoleKeyboardOps console = systemConsoleKeyboardOps(registerTerminalRestore, unregisterTerminalRestore);
    if (captureFromConsole(console, terminalInputFd(), win32Mode, &value)) {
        return value;
    }
    // A terminal that has not answered the start-up question yet is asked again.
    TermKey typed{};
    if (askKittyKeyboardAgain(readTerminalKey, terminalOutputFd(), &typed)) {
        // The key came in the terminal's usual encoding, before any answer.
        bool taken = false;
        return captureFromTerminalKeys(
            [&](TermKey* key, int timeoutMs) {
                if (taken) {
                    return readKeyPastLateKittyAnswers(readTerminalKey, key, timeoutMs);
                }
                *key = typed;
                taken = true;
                return true;
            },
            win32Mode);
    }
    const TermKeyReader readKey = [](TermKey* key, int timeoutMs) {
        return readKeyPastLateKittyAnswers(readTerminalKey, key, timeoutMs);
    };
    if (kittyKeyboardDetected()) {
        const KittyCaptureIo io = {readKey, terminalOutputFd(), terminalInputFd(), registerTerminalRestore,
                                   unregisterTerminalRestore};
        return captureFromKittyTerminal(io, win32Mode);
    }
    return captureFromTerminalKeys(readKey, win32Mode);
}
