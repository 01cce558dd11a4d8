#include "platform/terminal/vtkeyboard.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "platform/common/captureloop.h"
#include "platform/posix/fdio.h"
#include "platform/signalhold.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the restore and resume actions need; set only while termination signals are held.
ConsoleKeyboardOps activeOps;
int consoleFd = -1;
int savedMode = 0;
termios savedAttributes;
termios rawModeAttributes;
int restoreId = -1;
volatile sig_atomic_t consoleRaw = 0;

#ifdef __linux__
int systemGetKeyboardMode(int fd, int* mode) { return ioctl(fd, KDGKBMODE, mode); }

int systemSetKeyboardMode(int fd, int mode) { return ioctl(fd, KDSKBMODE, mode); }
#else
// No virtual console with a raw keyboard mode here.
constexpr int K_RAW = 0;

int systemGetKeyboardMode(int, int*) { return -1; }

int systemSetKeyboardMode(int, int) { return -1; }
#endif

int systemGetAttributes(int fd, termios* attributes) { return tcgetattr(fd, attributes); }

int systemSetAttributes(int fd, const termios* attributes) { return tcsetattr(fd, TCSANOW, attributes); }

int systemDiscardInput(int fd) { return tcflush(fd, TCIFLUSH); }

int systemReadBytes(int fd, uint8_t* buffer, int size, int timeoutMs) {
    for (;;) {
        pollfd input = {fd, POLLIN, 0};
        const int ready = poll(&input, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;  // a resize, say: wait on (a little longer than asked at most)
        }
        if (ready <= 0) {
            return ready;
        }
        const ssize_t count = read(fd, buffer, static_cast<std::size_t>(size));
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            return -1;  // 0 bytes although ready: hung up
        }
        return static_cast<int>(count);
    }
}

// Puts the console back. Runs from signal handlers too: system calls only, and safe to
// repeat, so a signal that comes while it runs does the whole of it again.
void restoreConsoleKeyboard() {
    if (consoleRaw) {
        activeOps.setKeyboardMode(consoleFd, savedMode);
        activeOps.setAttributes(consoleFd, &savedAttributes);
        activeOps.discardInput(consoleFd);
        consoleRaw = 0;
    }
}

// When the process is continued after a stop in the middle of the capture.
void resumeRawMode() {
    if (!consoleRaw) {
        activeOps.setAttributes(consoleFd, &rawModeAttributes);
        activeOps.setKeyboardMode(consoleFd, K_RAW);
        activeOps.discardInput(consoleFd);  // characters typed while stopped are no set-1 bytes
        consoleRaw = 1;
    }
}

// Raw bytes must reach the capture unchanged: no CR/NL translation, no stripped bit 7,
// no XON/XOFF (0x11 and 0x13 are the W and R keys), no signal characters.
termios rawAttributes(const termios& attributes) {
    termios raw = attributes;
    raw.c_iflag = 0;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    raw.c_cflag = static_cast<tcflag_t>((raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool enterRawMode(const ConsoleKeyboardOps& ops, int fd, int mode, const termios& attributes) {
    holdTerminationSignals();
    const termios raw = rawAttributes(attributes);
    bool entered = false;
    if (ops.setAttributes(fd, &raw) == 0) {
        if (ops.setKeyboardMode(fd, K_RAW) == 0) {
            // Characters the console queued before the switch, in its former mode, would
            // be read as set-1 bytes.
            ops.discardInput(fd);
            activeOps = ops;
            consoleFd = fd;
            savedMode = mode;
            savedAttributes = attributes;
            consoleRaw = 1;
            rawModeAttributes = raw;
            restoreId = ops.registerRestore(restoreConsoleKeyboard, resumeRawMode);
            entered = true;
        } else {
            ops.setAttributes(fd, &attributes);
        }
    }
    releaseTerminationSignals();
    return entered;
}

void leaveRawMode() {
    holdTerminationSignals();
    restoreConsoleKeyboard();
    activeOps.unregisterRestore(restoreId);
    releaseTerminationSignals();
}

// Reads on until the captured key's break code (its make code | 0x80, after 0xE0 for
// an extended key), so that neither its repeats nor its release outlive raw mode.
// Bytes left in the ring by the loop come first.
void awaitRelease(int fd, uint16_t value) {
    ReleaseWatch watch(value);
    for (uint8_t i = scanRing.readIndex; i != scanRing.writeIndex; i = nextScanRingIndex(i)) {
        if (watch.isRelease(scanRing.codes[i])) {
            return;
        }
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(CAPTURE_RELEASE_WAIT_MS);
    for (;;) {
        const int left = millisecondsLeft(deadline);
        if (left == 0) {
            return;
        }
        uint8_t bytes[32];
        const int count = activeOps.readBytes(fd, bytes, sizeof bytes, left);
        if (count <= 0) {
            return;  // the time ran out, or the input failed
        }
        for (int i = 0; i < count; ++i) {
            if (watch.isRelease(bytes[i])) {
                return;
            }
        }
    }
}

}  // namespace

ConsoleKeyboardOps systemConsoleKeyboardOps(int (*registerRestore)(void (*restore)(), void (*resume)()),
                                            void (*unregisterRestore)(int id)) {
    return ConsoleKeyboardOps{systemGetKeyboardMode, systemSetKeyboardMode, systemGetAttributes, systemSetAttributes,
                              systemDiscardInput,    systemReadBytes,       registerRestore,     unregisterRestore};
}

bool captureFromConsole(const ConsoleKeyboardOps& ops, int fd, bool win32, uint16_t* value) {
    int mode = 0;
    termios attributes;
    if (ops.getKeyboardMode(fd, &mode) != 0 || ops.getAttributes(fd, &attributes) != 0 ||
        !enterRawMode(ops, fd, mode, attributes)) {
        return false;
    }
    struct LeftOnEveryWayOut {
        ~LeftOnEveryWayOut() { leaveRawMode(); }
    } leave;
    const bool captured = runCaptureLoop(
        scanRing, win32,
        [](void*, ScanRing& ring) {
            // At most what the ring holds unread, so that a burst cannot wrap it.
            uint8_t bytes[SCAN_RING_SIZE - 1];
            const int count = activeOps.readBytes(consoleFd, bytes, sizeof bytes, -1);
            for (int i = 0; i < count; ++i) {
                pushScanByte(ring, bytes[i]);
            }
            return count >= 0;
        },
        nullptr, value);
    if (captured) {
        awaitRelease(fd, *value);
    }
    return captured;
}
