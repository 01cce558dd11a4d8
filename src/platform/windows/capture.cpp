// The capture on Windows: every console key event carries the key's own scan code and
// whether it is an extended key, presses and releases alike, so the set-1 bytes the
// keyboard sent are rebuilt from the events and fed to the capture loop, as the DOS
// build feeds it from port 0x60. The captured key's repeats and release are read here
// too, so that none of them reaches readKey.
#include "platform/capture.h"

#include <chrono>
#include <utility>

#include "platform/common/captureloop.h"
#include "platform/win32mode.h"
#include "platform/windows/winconsole.h"

namespace {

RawByteSource rawByteSource = nullptr;
void* rawByteContext = nullptr;

// At most this many presses of one event go into the ring at a time, so that the
// bytes of a held key's repeats can never wrap it (6 bytes each, 15 unread at most).
constexpr int MAX_PRESSES_PER_EVENT = 2;

uint16_t captureFromRawByteSource() {
    uint16_t value = 0;
    const bool captured = runCaptureLoop(
        scanRing, win32Mode,
        [](void*, ScanRing& ring) {
            const int byte = rawByteSource(rawByteContext);
            if (byte < 0) {
                return false;
            }
            pushScanByte(ring, static_cast<uint8_t>(byte));
            return true;
        },
        nullptr, &value);
    return captured ? value : 0;
}

// The bytes of one key event into the ring: a press as often as it repeats (within
// the bound above), a release once.
void pushEventBytes(ScanRing& ring, const ConsoleKeyEvent& event) {
    uint8_t bytes[6];
    const int count = setOneBytesForConsoleKey(event, bytes);
    int times = 1;
    if (event.down && event.repeatCount > 1) {
        times = event.repeatCount < MAX_PRESSES_PER_EVENT ? event.repeatCount : MAX_PRESSES_PER_EVENT;
    }
    for (int time = 0; time < times; ++time) {
        for (int i = 0; i < count; ++i) {
            pushScanByte(ring, bytes[i]);
        }
    }
}

// The key a capture took and still sees held once its wait is over: its repeats and its
// release are dropped wherever keys are read next, until it comes up or another key is
// pressed.
struct HeldAfterCapture {
    uint16_t value;
    ReleaseWatch watch{0};
};
HeldAfterCapture heldAfterCapture{};

// The scan-code value (0xE000 added for an extended key) of a press given as set-1
// bytes; 0 for a release or what is no single press.
uint16_t pressValue(const uint8_t* bytes, int count) {
    if (count == 1 && bytes[0] < 0x80) {
        return bytes[0];
    }
    if (count == 2 && bytes[0] == 0xE0 && bytes[1] < 0x80) {
        return static_cast<uint16_t>(0xE000 | bytes[1]);
    }
    return 0;
}

bool dropHeldKeyEvent(const ConsoleKeyEvent& event) {
    uint8_t bytes[6];
    const int count = setOneBytesForConsoleKey(event, bytes);
    for (int i = 0; i < count; ++i) {
        if (heldAfterCapture.watch.isRelease(bytes[i])) {
            setKeyEventFilter(nullptr);
            return true;
        }
    }
    if (!event.down || pressValue(bytes, count) == heldAfterCapture.value) {
        return true;  // its repeat, or another key's release
    }
    setKeyEventFilter(nullptr);
    return false;
}

// Reads on until the captured key comes up (the bytes the loop left in the ring first),
// for CAPTURE_RELEASE_WAIT_MS at most; a key still held then is kept from the editor
// until it comes up. Other keys' events meanwhile are dropped, as the keys pressed
// together with the captured one.
void awaitRelease(uint16_t value) {
    ReleaseWatch watch(value);
    while (!scanRingEmpty(scanRing)) {
        if (watch.isRelease(takeScanByte(scanRing))) {
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(CAPTURE_RELEASE_WAIT_MS);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ConsoleKeyEvent event{};
        if (left <= 0 || !readConsoleKeyEvent(&event, static_cast<int>(left))) {
            heldAfterCapture = HeldAfterCapture{value, watch};
            setKeyEventFilter(dropHeldKeyEvent);
            return;
        }
        uint8_t bytes[6];
        const int count = setOneBytesForConsoleKey(event, bytes);
        for (int i = 0; i < count; ++i) {
            if (watch.isRelease(bytes[i])) {
                return;
            }
        }
    }
}

}  // namespace

void setRawByteSourceForTesting(RawByteSource source, void* context) {
    rawByteSource = source;
    rawByteContext = context;
}

uint16_t captureScanCode() {
    if (rawByteSource != nullptr) {
        return captureFromRawByteSource();
    }
    setKeyEventFilter(nullptr);
    uint16_t value = 0;
    const bool captured = runCaptureLoop(
        scanRing, win32Mode,
        [](void*, ScanRing& ring) {
            ConsoleKeyEvent event{};
            if (!readConsoleKeyEvent(&event, -1)) {
                return false;
            }
            pushEventBytes(ring, event);
            return true;
        },
        nullptr, &value);
    if (captured) {
        awaitRelease(value);
    }
    return value;
}
