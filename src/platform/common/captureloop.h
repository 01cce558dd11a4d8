// The capture loop: takes set-1 bytes from the ring until one is the make code of a key
// going down. Whatever the raw-key source, the same rules hold: 0xE0 marks the next
// code as extended, codes with bit 7 set (releases, controller replies) clear the mark
// and are dropped, in win32Mode the extra 0x2A that some extended keys send after 0xE0
// is dropped, and the first other byte ends the capture.
#pragma once

#include <cstdint>

#include "platform/common/scanring.h"

// What one byte does to the capture: the mark for the next byte, and whether it ends it.
struct CaptureStep {
    bool extended;  // the extended mark after this byte
    bool ends;      // the byte is the make code that ends the capture
};
CaptureStep takeCaptureByte(bool extended, bool win32, uint8_t byte);

// Stores the bytes that have come from the keyboard since the last call (none is fine)
// in ring, as the keyboard interrupt did, with pushScanByte; context is handed back on
// every call. Answers false when the source has failed and can give no more.
using ScanByteDelivery = bool (*)(void* context, ScanRing& ring);

// Resets the ring, then runs the loop, calling deliver whenever the ring is empty.
// Answers true with the scan-code value (the make code, 0xE000 added for an extended
// key) in *value, or false if the source failed first. Bytes that came after the one
// that ended the capture stay unread in the ring.
bool runCaptureLoop(ScanRing& ring, bool win32, ScanByteDelivery deliver, void* context, uint16_t* value);

// After the press, sources that see releases wait for the captured key's release, so
// that neither it nor the key's repeats reach the editor; this long at most.
inline constexpr int CAPTURE_RELEASE_WAIT_MS = 3000;

// Watches set-1 bytes for the break code of the captured key (its make code | 0x80,
// after 0xE0 for an extended one), for the sources that wait for it.
struct ReleaseWatch {
    uint8_t wanted;
    bool wantedExtended;
    bool extended = false;

    explicit ReleaseWatch(uint16_t value)
        : wanted(static_cast<uint8_t>((value & 0x7F) | 0x80)), wantedExtended((value >> 8) == 0xE0) {}

    bool isRelease(uint8_t byte) {
        if (byte == 0xE0) {
            extended = true;
            return false;
        }
        const bool found = byte == wanted && extended == wantedExtended;
        extended = false;
        return found;
    }
};
