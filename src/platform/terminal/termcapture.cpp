#include "platform/terminal/termcapture.h"

#include <cstring>

#include "platform/common/captureloop.h"
#include "platform/terminal/setonemap.h"

namespace {

HeldKey theHeldKey;

// The reader of a capture, and the last key it read.
struct CaptureReading {
    TermKeyReader reader;
    TermKey last;
};

// The make bytes of the next key the reader gives; a key without a known code gives none.
bool deliverKeyBytes(void* context, ScanRing& ring) {
    auto* reading = static_cast<CaptureReading*>(context);
    TermKey key;
    if (readTermKey(reading->reader, &key, -1)) {
        reading->last = key;
        uint8_t bytes[SET_ONE_MAX_BYTES];
        const std::size_t count = setOneMakeBytes(setOneKeyForTermKey(key), bytes);
        for (std::size_t i = 0; i < count; ++i) {
            pushScanByte(ring, bytes[i]);
        }
    }
    return true;
}

int millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

uint16_t captureFromTerminalKeys(TermKeyReader readKey, bool win32) {
    CaptureReading reading{readKey, {}};
    uint16_t value = 0;
    runCaptureLoop(scanRing, win32, deliverKeyBytes, &reading, &value);
    watchHeldKey(heldKey(), reading.last, std::chrono::steady_clock::now());
    return value;
}

HeldKey& heldKey() { return theHeldKey; }

void watchHeldKey(HeldKey& held, const TermKey& key, std::chrono::steady_clock::time_point now) {
    held.watching = key.length > 0;
    held.length = key.length;
    std::memcpy(held.bytes, key.bytes, key.length);
    held.captured = now;
    held.last = now;
    held.repeated = false;
}

bool isHeldKeyRepeat(HeldKey& held, const TermKey& key, std::chrono::steady_clock::time_point now) {
    if (!held.watching) {
        return false;
    }
    const bool same = key.length == held.length && std::memcmp(key.bytes, held.bytes, key.length) == 0;
    const int gap = millisecondsBetween(held.last, now);
    const bool soon = gap <= (held.repeated ? REPEAT_GAP_MS : REPEAT_DELAY_MS);
    if (!same || !soon || millisecondsBetween(held.captured, now) > CAPTURE_RELEASE_WAIT_MS) {
        held.watching = false;
        return false;
    }
    held.last = now;
    held.repeated = true;
    return true;
}
