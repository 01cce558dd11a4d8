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
    if (kittyKeyboardDetected()) {
        const KittyCaptureIo io = {readTerminalKey, terminalOutputFd(), registerTerminalRestore,
                                   unregisterTerminalRestore};
        return captureFromKittyTerminal(io, win32Mode);
    }
    return captureFromTerminalKeys(readTerminalKey, win32Mode);
}
