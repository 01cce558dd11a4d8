#include "platform/captureloop.h"

namespace {

constexpr uint8_t EXTENDED_PREFIX = 0xE0;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t EXTRA_SHIFT = 0x2A;

}  // namespace

bool runCaptureLoop(ScanRing& ring, bool win32, const ScanByteDelivery& deliver, uint16_t* value) {
    bool extended = false;
    resetScanRing(ring);
    for (;;) {
        while (scanRingEmpty(ring)) {
            if (!deliver(ring)) {
                return false;
            }
        }
        const uint8_t byte = takeScanByte(ring);
        if (byte == EXTENDED_PREFIX) {
            extended = true;  // several in a row leave the mark set
        } else if ((byte & BREAK_BIT) != 0 || (win32 && extended && byte == EXTRA_SHIFT)) {
            extended = false;  // a key going up; in win32 mode also the shift that follows 0xE0
        } else {
            *value = static_cast<uint16_t>(extended ? 0xE000 | byte : byte);
            return true;
        }
    }
}
