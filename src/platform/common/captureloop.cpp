/*
 * Turns a stream of set-1 bytes into one scan code. The loop carries the extended mark from byte
 * to byte, while takeCaptureByte decides each step without any state of its own.
 */
#include "platform/common/captureloop.h"

namespace {

constexpr uint8_t EXTENDED_PREFIX = 0xE0;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t EXTRA_SHIFT = 0x2A;

}  // namespace

CaptureStep takeCaptureByte(bool extended, bool win32, uint8_t byte) {
    if (byte == EXTENDED_PREFIX) {
        return {true, false};  // several in a row leave the mark set
    }
    if ((byte & BREAK_BIT) != 0) {
        return {false, false};
    }
    if (win32 && extended && byte == EXTRA_SHIFT) {
        return {false, false};
    }
    // The mark is passed on with the ending byte because the loop builds the value from it: 0xE0
    // then 0x48 gives 0xE048, while 0x48 alone gives 0x0048.
    return {extended, true};
}

bool runCaptureLoop(ScanRing& ring, bool win32, ScanByteDelivery deliver, void* context, uint16_t* value) {
    bool extended = false;
    resetScanRing(ring);
    for (;;) {
        while (scanRingEmpty(ring)) {
            if (!deliver(context, ring)) {
                return false;
            }
        }
        const uint8_t byte = takeScanByte(ring);
        const CaptureStep step = takeCaptureByte(extended, win32, byte);
        if (step.ends) {
            *value = static_cast<uint16_t>(step.extended ? 0xE000 | byte : byte);
            return true;
        }
        extended = step.extended;
    }
}
