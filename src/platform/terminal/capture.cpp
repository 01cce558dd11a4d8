#include "platform/capture.h"

#include "platform/common/captureloop.h"
#include "platform/posix/exitactions.h"
#include "platform/terminal/kittycapture.h"
#include "platform/terminal/kittyprobe.h"
#include "platform/terminal/termcapture.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/vtkeyboard.h"
#include "platform/win32mode.h"

namespace {

RawByteSource rawByteSource = nullptr;
void* rawByteSourceContext = nullptr;

bool deliverRawByte(void* /*context*/, ScanRing& ring) {
    const int byte = rawByteSource(rawByteSourceContext);
    if (byte < 0) {
        return false;
    }
    pushScanByte(ring, static_cast<uint8_t>(byte));
    return true;
}

// The terminal's keys with the late answers to the start-up question taken out.
bool readKeyPastAnswers(void* /*context*/, TermKey* key, int timeoutMs) {
    return readKeyPastLateKittyAnswers(TERMINAL_KEYS, key, timeoutMs);
}

constexpr TermKeyReader KEYS_PAST_ANSWERS = {readKeyPastAnswers, nullptr};

// A key typed while the terminal was asked again, handed out before the terminal's keys.
struct TypedFirst {
    TermKey typed;
    bool taken;
};

bool readTypedFirst(void* context, TermKey* key, int timeoutMs) {
    auto* first = static_cast<TypedFirst*>(context);
    if (first->taken) {
        return readKeyPastAnswers(nullptr, key, timeoutMs);
    }
    *key = first->typed;
    first->taken = true;
    return true;
}

// ---- The sources ----
// Each answers false when it cannot be had for this capture, having read no key: the
// next one is tried then.

// The bytes a test hands in (setRawByteSourceForTesting). A source that runs dry gives 0.
bool captureFromTestBytes(uint16_t* value) {
    if (rawByteSource == nullptr) {
        return false;
    }
    runCaptureLoop(scanRing, win32Mode, deliverRawByte, nullptr, value);
    return true;
}

bool captureFromLinuxConsole(uint16_t* value) {
    const ConsoleKeyboardOps console = systemConsoleKeyboardOps(registerExitAction, unregisterExitAction);
    return captureFromConsole(console, terminalInputFd(), win32Mode, value);
}

// A terminal that has not answered the start-up question yet is asked again. A key
// typed before any answer came in the terminal's usual encoding, and so do the rest.
bool captureAfterAskingAgain(uint16_t* value) {
    TypedFirst first{};
    if (!askKittyKeyboardAgain(TERMINAL_KEYS, terminalOutputFd(), &first.typed)) {
        return false;
    }
    *value = captureFromTerminalKeys(TermKeyReader{readTypedFirst, &first}, win32Mode);
    return true;
}

bool captureFromKittyKeys(uint16_t* value) {
    if (!kittyKeyboardDetected()) {
        return false;
    }
    const KittyCaptureIo io = {KEYS_PAST_ANSWERS, terminalOutputFd(), terminalInputFd(), registerExitAction,
                               unregisterExitAction};
    *value = captureFromKittyTerminal(io, win32Mode);
    return true;
}

// Any terminal: the keys it reports, mapped to a US PC keyboard's codes.
bool captureFromTypedKeys(uint16_t* value) {
    *value = captureFromTerminalKeys(KEYS_PAST_ANSWERS, win32Mode);
    return true;
}

// Every capture walks the sources in this order and the first that can be had takes
// the key; the last can always be had. A new source is an entry here.
using CaptureSource = bool (*)(uint16_t* value);
constexpr CaptureSource captureSources[] = {
    captureFromTestBytes, captureFromLinuxConsole, captureAfterAskingAgain, captureFromKittyKeys, captureFromTypedKeys,
};

}  // namespace

void setRawByteSourceForTesting(RawByteSource source, void* context) {
    rawByteSource = source;
    rawByteSourceContext = context;
}

uint16_t captureScanCode() {
    presentScreen();  // the caller's prompt (nothing while the terminal is not taken over)
    for (const CaptureSource capture : captureSources) {
        uint16_t value = 0;
        if (capture(&value)) {
            return value;
        }
    }
    return 0;
}
