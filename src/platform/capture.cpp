/*
 * Takes one key press from the first source that can give it: a byte source set for tests, then
 * the console, then the terminal. A source is tried only when those before it are unset or have
 * declined. The terminal path ends in the kitty capture or in the ordinary key mapping, and both
 * read keys through a filter that skips late answers to the kitty question.
 */
#include "platform/capture.h"

#include <utility>

#include "app/win32mode.h"
#include "platform/captureloop.h"
#include "platform/kittycapture.h"
#include "platform/kittyprobe.h"
#include "platform/termcapture.h"
#include "platform/terminal.h"
#include "platform/vtkeyboard.h"

namespace {

RawByteSource rawByteSource;

// Asks the source for a byte only when the ring is empty, so it is not called again once a make
// code has ended the capture.
uint16_t captureFromRawByteSource() {
    uint16_t value = 0;
    const bool captured = runCaptureLoop(
        scanRing, win32Mode,
        [](ScanRing& ring) {
            const int byte = rawByteSource();
            if (byte < 0) {
                return false;
            }
            pushScanByte(ring, static_cast<uint8_t>(byte));
            return true;
        },
        &value);
    if (!captured) {
        // A source that runs dry leaves by exception, so it cannot be mistaken for a scan code of
        // 0.
        throw RawByteSourceExhausted();
    }
    return value;
}

}  // namespace

void setRawByteSourceForTesting(RawByteSource source) { rawByteSource = std::move(source); }

uint16_t captureScanCode() {
    if (rawByteSource) {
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
        // The key already read is handed back on the first call, since the terminal will not send
        // it again; later calls read the terminal. The lambda holds typed and taken by reference,
        // so it must not outlive this call.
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
