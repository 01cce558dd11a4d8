/*
 * Runs runCaptureLoop and the ScanRing under it on bytes the test makes up. The loop takes bytes
 * from the ring, asks its callback for more when the ring reads empty, and ends at the first make
 * code or when the callback fails. The ring tests at the end pin the index behaviour this rests
 * on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/common/captureloop.h"
#include "platform/common/scanring.h"

namespace {

// Delivers the bytes one at a time, as the keyboard interrupt did; fails when they are
// used up, so a capture that should have ended shows as a failure.
struct ByteFeed {
    std::vector<uint8_t> bytes;
    std::size_t next = 0;

    bool operator()(ScanRing& ring) {
        if (next >= bytes.size()) {
            return false;
        }
        pushScanByte(ring, bytes[next++]);
        return true;
    }
};

// The loop over a callable of the test's, called with the ring.
template <typename Deliver>
bool runLoop(ScanRing& ring, bool win32, Deliver& deliver, uint16_t* value) {
    // The lambda captures nothing, so it converts to a plain function pointer; the callable
    // travels through the void* context and is cast back here.
    return runCaptureLoop(
        ring, win32, [](void* context, ScanRing& r) { return (*static_cast<Deliver*>(context))(r); }, &deliver, value);
}

struct LoopCase {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t plain;  // the value without win32Mode
    uint16_t win32;  // and with it
};

// Bytes with bit 0x80 set, other than 0xE0, give no value and end a pending mark. In 0xE0, 0xC8,
// 0x1E the mark is set, 0xC8 clears it, and 0x1E is answered as 0x001E.
const LoopCase loopCases[] = {
    {"the A key", {0x1E, 0x9E}, 0x001E, 0x001E},
    {"an extended key", {0xE0, 0x48, 0xE0, 0xC8}, 0xE048, 0xE048},
    {"an extended key after the extra shift", {0xE0, 0x2A, 0xE0, 0x48}, 0xE02A, 0xE048},
    {"left Shift", {0x2A, 0xAA}, 0x002A, 0x002A},
    {"right Shift with a prefix", {0xE0, 0x36}, 0xE036, 0xE036},
    {"a prefixed release clears the mark", {0xE0, 0xC8, 0x1E}, 0x001E, 0x001E},
    {"Pause: 0xE1 is dropped like a release", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0x001D, 0x001D},
    {"the Enter release before a repeat", {0x9C, 0x1C}, 0x001C, 0x001C},
    {"Escape", {0x01, 0x81}, 0x0001, 0x0001},
    {"several prefixes keep the mark", {0xE0, 0xE0, 0x1D}, 0xE01D, 0xE01D},
    {"controller replies are dropped", {0xFA, 0xFE, 0xFF, 0x10}, 0x0010, 0x0010},
    {"0x00 is a make code", {0x00}, 0x0000, 0x0000},
    {"only 0x2A right after 0xE0 is the extra shift", {0xE0, 0xAA, 0x2A}, 0x002A, 0x002A},
};

TEST(CaptureLoop, FollowsTheByteRulesInBothModes) {
    for (const LoopCase& c : loopCases) {
        for (const bool win32 : {false, true}) {
            ByteFeed feed{c.bytes};
            // No row expects 0xFFFF, so a value that was never stored shows, even for make code
            // 0x00.
            uint16_t value = 0xFFFF;
            ASSERT_TRUE(runLoop(scanRing, win32, feed, &value)) << c.what;
            EXPECT_EQ(value, win32 ? c.win32 : c.plain) << c.what << (win32 ? " (win32)" : "");
        }
    }
}

// One delivery brings six bytes. Under the win32 rules 0xE0 0x2A is passed over and 0xE0 0x37
// gives 0xE037: four bytes taken, two left.
TEST(CaptureLoop, LeavesTheBytesAfterTheMakeCodeUnread) {
    ScanRing ring = {};
    uint16_t value = 0;
    bool delivered = false;
    auto deliver = [&delivered](ScanRing& r) {
        EXPECT_FALSE(delivered) << "asked again although bytes were waiting";
        delivered = true;
        for (const uint8_t byte : std::vector<uint8_t>{0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7}) {
            pushScanByte(r, byte);
        }
        return true;
    };
    ASSERT_TRUE(runLoop(ring, true, deliver, &value));
    EXPECT_EQ(value, 0xE037);
    EXPECT_EQ(ring.readIndex, 4);
    EXPECT_EQ(ring.writeIndex, 6);
}

TEST(CaptureLoop, StartsWithAnEmptyRing) {
    ScanRing ring = {};
    pushScanByte(ring, 0x1E);  // left over from an earlier capture
    ByteFeed feed{{0x30}};
    uint16_t value = 0;
    // The loop must empty the ring before asking for bytes, or the stale 0x1E would be answered.
    ASSERT_TRUE(runLoop(ring, false, feed, &value));
    EXPECT_EQ(value, 0x0030);
}

// After sixteen pushes the write index meets the read index and the ring looks empty, so the loop
// asks again and gets 0x1E. With fifteen, the first byte, 0x02, is answered.
TEST(CaptureLoop, SixteenBytesAtOnceWrapTheRingAndAreLost) {
    for (const int burst : {15, 16}) {
        ScanRing ring = {};
        int deliveries = 0;
        uint16_t value = 0;
        auto deliver = [&](ScanRing& r) {
            if (deliveries++ == 0) {
                for (int i = 0; i < burst; ++i) {
                    pushScanByte(r, static_cast<uint8_t>(0x02 + i));
                }
            } else {
                pushScanByte(r, 0x1E);
            }
            return true;
        };
        ASSERT_TRUE(runLoop(ring, false, deliver, &value));
        EXPECT_EQ(value, burst == 15 ? 0x0002 : 0x001E) << burst << " bytes";
    }
}

TEST(CaptureLoop, GivesUpWhenTheSourceFails) {
    ByteFeed feed{{0xE0, 0x9E}};  // no make code before the source is done
    uint16_t value = 0x1234;
    EXPECT_FALSE(runLoop(scanRing, false, feed, &value));
    // A failed capture leaves the caller's value untouched.
    EXPECT_EQ(value, 0x1234);
}

// Equal indices mean empty, so only 15 unread bytes can be told apart from none.
TEST(ScanRing, SixteenUnreadBytesReadAsNone) {
    ScanRing ring = {};
    resetScanRing(ring);
    for (int i = 0; i < 15; ++i) {
        pushScanByte(ring, static_cast<uint8_t>(i));
    }
    EXPECT_FALSE(scanRingEmpty(ring));
    pushScanByte(ring, 15);
    EXPECT_TRUE(scanRingEmpty(ring));
    EXPECT_EQ(ring.writeIndex, 0);
}

TEST(ScanRing, IndicesRunRoundInArrivalOrder) {
    ScanRing ring = {};
    resetScanRing(ring);
    // Eighty bytes pass through, taking the indices round the 16 slots five times.
    for (int i = 0; i < 40; ++i) {
        pushScanByte(ring, static_cast<uint8_t>(i));
        pushScanByte(ring, static_cast<uint8_t>(i + 100));
        EXPECT_EQ(takeScanByte(ring), i);
        EXPECT_EQ(takeScanByte(ring), i + 100);
        EXPECT_TRUE(scanRingEmpty(ring));
        EXPECT_LT(ring.readIndex, SCAN_RING_SIZE);
    }
}

}  // namespace
