#include "platform/posix/termcapture.h"

#include "platform/captureloop.h"
#include "platform/posix/setonemap.h"

uint16_t captureFromTerminalKeys(const TermKeyReader& readKey, bool win32) {
    uint16_t value = 0;
    runCaptureLoop(
        scanRing, win32,
        [&readKey](ScanRing& ring) {
            TermKey key;
            if (readKey(&key, -1)) {
                uint8_t bytes[SET_ONE_MAX_BYTES];
                const std::size_t count = setOneMakeBytes(setOneKeyForTermKey(key), bytes);
                for (std::size_t i = 0; i < count; ++i) {
                    pushScanByte(ring, bytes[i]);
                }
            }
            return true;
        },
        &value);
    return value;
}
