#include "platform/terminal/kittycapture.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/common/captureloop.h"
#include "platform/posix/fdio.h"
#include "platform/signalhold.h"
#include "platform/terminal/kittykeys.h"
#include "platform/terminal/kittyprobe.h"
#include "platform/terminal/setonemap.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the restore action needs; set only while termination signals are held.
int flagsFd = -1;
int answerFd = -1;
volatile sig_atomic_t flagsPushed = 0;

long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Runs from signal handlers, with async-signal-safe calls only: pops the flags, then
// drops the terminal's bytes up to its answer to the fence.
void popFlagsOnExit() {
    if (!flagsPushed) {
        return;
    }
    flagsPushed = 0;
    const ssize_t ignored = write(flagsFd, KITTY_POP_FLAGS_AND_FENCE, sizeof KITTY_POP_FLAGS_AND_FENCE - 1);
    (void)ignored;
    KittyProbe fence;  // its scanner ends at a device attributes answer
    startKittyProbe(fence);
    const long deadline = monotonicMs() + KITTY_FENCE_TIMEOUT_MS;
    for (long left = KITTY_FENCE_TIMEOUT_MS; answerFd >= 0 && left > 0; left = deadline - monotonicMs()) {
        // A byte at a time: what comes after the answer is not the capture's.
        pollfd input = {answerFd, POLLIN, 0};
        uint8_t byte = 0;
        if (poll(&input, 1, static_cast<int>(left)) <= 0 || read(answerFd, &byte, 1) != 1 ||
            feedKittyProbe(fence, &byte, 1) != KittyProbeResult::Waiting) {
            return;
        }
    }
}

// When the process is continued after a stop in the middle of the capture.
void pushFlagsAgain() {
    if (!flagsPushed) {
        const ssize_t ignored = write(flagsFd, KITTY_PUSH_FLAGS_AGAIN, sizeof KITTY_PUSH_FLAGS_AGAIN - 1);
        (void)ignored;
        flagsPushed = 1;
    }
}

// The events that follow the press until the key's release; all dropped.
void awaitRelease(const KittyCaptureIo& io, const KittyKeyEvent& pressed) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(CAPTURE_RELEASE_WAIT_MS);
    TermKey key;
    KittyKeyEvent event;
    for (int left = millisecondsLeft(deadline); left > 0 && readTermKey(io.readKey, &key, left);
         left = millisecondsLeft(deadline)) {
        if (parseKittyKeyEvent(key.bytes, key.length, &event) && event.type == KittyEventType::Release &&
            sameKittyKey(event, pressed)) {
            return;
        }
    }
}

// Everything up to the device attributes answer that follows the pop; all dropped.
void awaitFence(const KittyCaptureIo& io) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(KITTY_FENCE_TIMEOUT_MS);
    TermKey key;
    for (int left = millisecondsLeft(deadline); left > 0 && readTermKey(io.readKey, &key, left);
         left = millisecondsLeft(deadline)) {
        if (isDeviceAttributesAnswer(key.bytes, key.length)) {
            return;
        }
    }
}

int pushCaptureFlags(const KittyCaptureIo& io) {
    holdTerminationSignals();
    writeAll(io.outputFd, KITTY_PUSH_CAPTURE_FLAGS, sizeof KITTY_PUSH_CAPTURE_FLAGS - 1);
    flagsFd = io.outputFd;
    answerFd = io.inputFd;
    flagsPushed = 1;
    const int restoreId = io.registerRestore(popFlagsOnExit, pushFlagsAgain);
    releaseTerminationSignals();
    return restoreId;
}

void popCaptureFlags(const KittyCaptureIo& io, int restoreId, const char* sequence) {
    holdTerminationSignals();
    writeAll(io.outputFd, sequence, std::strlen(sequence));
    flagsPushed = 0;
    io.unregisterRestore(restoreId);
    releaseTerminationSignals();
}

// Pops the flags when the capture is left by an exception.
struct PoppedOnUnwind {
    const KittyCaptureIo& io;
    int restoreId;
    bool popped;
    ~PoppedOnUnwind() {
        if (!popped) {
            popCaptureFlags(io, restoreId, KITTY_POP_FLAGS);
        }
    }
};

// What the capture loop's delivery learns from the keys it reads.
struct KittyDelivery {
    TermKeyReader readKey;
    bool releasesReported;  // unless the terminal says it kept other flags
    bool lastWasKittyEvent;
    KittyKeyEvent last;
};

// The set-1 bytes of the next key event; a flags answer gives none, and tells whether
// releases are reported.
bool deliverEventBytes(void* context, ScanRing& ring) {
    KittyDelivery& delivery = *static_cast<KittyDelivery*>(context);
    TermKey key;
    if (!readTermKey(delivery.readKey, &key, -1)) {
        return true;
    }
    int flags = 0;
    if (parseKittyFlagsAnswer(key.bytes, key.length, &flags)) {
        delivery.releasesReported = (flags & KITTY_EVENT_TYPES) != 0;
        return true;
    }
    uint8_t bytes[SET_ONE_MAX_BYTES];
    std::size_t count = 0;
    delivery.lastWasKittyEvent = parseKittyKeyEvent(key.bytes, key.length, &delivery.last);
    if (delivery.lastWasKittyEvent) {
        count = kittyEventSetOneBytes(delivery.last, bytes);
    } else {
        // Sent before the terminal took the flags: its usual encoding.
        count = setOneMakeBytes(setOneKeyForTermKey(key), bytes);
    }
    for (std::size_t i = 0; i < count; ++i) {
        pushScanByte(ring, bytes[i]);
    }
    return true;
}

}  // namespace

uint16_t captureFromKittyTerminal(const KittyCaptureIo& io, bool win32) {
    PoppedOnUnwind pushed = {io, pushCaptureFlags(io), false};

    KittyDelivery delivery = {io.readKey, true, false, {}};
    uint16_t value = 0;
    runCaptureLoop(scanRing, win32, deliverEventBytes, &delivery, &value);

    // The loop ended on the bytes of the last event read: the captured key's.
    if (delivery.lastWasKittyEvent && delivery.releasesReported) {
        awaitRelease(io, delivery.last);
    }
    popCaptureFlags(io, pushed.restoreId, KITTY_POP_FLAGS_AND_FENCE);
    pushed.popped = true;
    awaitFence(io);
    return value;
}
