// The ring between the raw-key source and the capture loop: the source stores each
// byte and then advances writeIndex, the loop takes bytes at readIndex. There is no
// "full" test: a 16th unread byte makes the indices equal, and the ring reads as empty.
#pragma once

#include <cstdint>

inline constexpr uint8_t SCAN_RING_SIZE = 16;

struct ScanRing {
    uint8_t codes[SCAN_RING_SIZE];  // raw set-1 bytes in arrival order; never cleared
    uint8_t readIndex;              // next slot the capture loop takes
    uint8_t writeIndex;             // next slot the source fills
};

// The one ring of the program.
extern ScanRing scanRing;

// Empties the ring by resetting both indices; the slots keep their old bytes.
inline void resetScanRing(ScanRing& ring) {
    ring.readIndex = 0;
    ring.writeIndex = 0;
}

inline bool scanRingEmpty(const ScanRing& ring) { return ring.readIndex == ring.writeIndex; }

// The slot after index, round the ring.
inline uint8_t nextScanRingIndex(uint8_t index) { return static_cast<uint8_t>((index + 1) & (SCAN_RING_SIZE - 1)); }

// What the keyboard interrupt did with each byte: store it, then advance.
inline void pushScanByte(ScanRing& ring, uint8_t byte) {
    ring.codes[ring.writeIndex] = byte;
    ring.writeIndex = nextScanRingIndex(ring.writeIndex);
}

// Takes the byte at readIndex; the ring must not be empty.
inline uint8_t takeScanByte(ScanRing& ring) {
    const uint8_t byte = ring.codes[ring.readIndex];
    ring.readIndex = nextScanRingIndex(ring.readIndex);
    return byte;
}
