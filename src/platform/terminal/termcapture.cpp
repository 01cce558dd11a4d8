#include "platform/terminal/termcapture.h"

#include "platform/common/captureloop.h"
#include "platform/terminal/setonemap.h"

namespace {

// The make bytes of the next key the reader (the context) gives; a key without a known
// code gives none.
bool deliverKeyBytes(void* context, ScanRing& ring) {
    TermKey key;
    if (readTermKey(*static_cast<const TermKeyReader*>(context), &key, -1)) {
        uint8_t bytes[SET_ONE_MAX_BYTES];
        const std::size_t count = setOneMakeBytes(setOneKeyForTermKey(key), bytes);
        for (std::size_t i = 0; i < count; ++i) {
            pushScanByte(ring, bytes[i]);
        }
    }
    return true;
}

}  // namespace

uint16_t captureFromTerminalKeys(TermKeyReader readKey, bool win32) {
    uint16_t value = 0;
    runCaptureLoop(scanRing, win32, deliverKeyBytes, &readKey, &value);
    return value;
}
