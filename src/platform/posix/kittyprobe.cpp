#include "platform/posix/kittyprobe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/signalhold.h"

namespace {

enum ScanState : uint8_t { GROUND, ESCAPE, CSI_START, CSI_BODY };

bool kittyDetected = false;

void endSequence(KittyProbe& probe, uint8_t final) {
    if (!probe.privateMarker) {
        return;
    }
    if (final == 'u' && probe.digitsOnly && probe.sawDigit) {
        probe.flagsAnswered = true;
    } else if (final == 'c') {
        probe.result = probe.flagsAnswered ? KittyProbeResult::Supported : KittyProbeResult::NotSupported;
    }
}

bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool awaitAnswers(int inFd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    KittyProbe probe;
    startKittyProbe(probe);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd input = {inFd, POLLIN, 0};
        const int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        uint8_t buffer[64];
        const ssize_t count = read(inFd, buffer, sizeof buffer);
        if (count < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        if (count == 0 && (input.revents & POLLHUP) != 0) {
            return false;
        }
        if (count > 0 && feedKittyProbe(probe, buffer, static_cast<std::size_t>(count)) != KittyProbeResult::Waiting) {
            return probe.result == KittyProbeResult::Supported;
        }
    }
}

}  // namespace

void startKittyProbe(KittyProbe& probe) {
    probe = KittyProbe{GROUND, false, false, false, false, KittyProbeResult::Waiting};
}

KittyProbeResult feedKittyProbe(KittyProbe& probe, const uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length && probe.result == KittyProbeResult::Waiting; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0x1B) {
            probe.state = ESCAPE;
            continue;
        }
        switch (probe.state) {
            case ESCAPE:
                probe.state = byte == '[' ? CSI_START : GROUND;
                break;
            case CSI_START:
                probe.privateMarker = byte == '?';
                probe.digitsOnly = true;
                probe.sawDigit = false;
                probe.state = CSI_BODY;
                if (probe.privateMarker) {
                    break;
                }
                [[fallthrough]];
            case CSI_BODY:
                if (byte >= 0x40 && byte <= 0x7E) {
                    endSequence(probe, byte);
                    probe.state = GROUND;
                } else if (byte >= 0x20 && byte <= 0x3F) {
                    const bool digit = byte >= '0' && byte <= '9';
                    probe.sawDigit = probe.sawDigit || digit;
                    probe.digitsOnly = probe.digitsOnly && digit;
                } else {
                    probe.state = GROUND;  // not a well-formed sequence: drop it
                }
                break;
            default:
                break;  // keys typed meanwhile and other text: not an answer
        }
    }
    return probe.result;
}

bool detectKittyKeyboard(int inFd, int outFd, int timeoutMs) {
    bool detected = false;
    termios saved;
    if (isatty(inFd) && tcgetattr(inFd, &saved) == 0) {
        // A kill while the terminal is without echo would leave it so: hold it off.
        holdTerminationSignals();
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        if (tcsetattr(inFd, TCSANOW, &quiet) == 0) {
            detected =
                writeAll(outFd, KITTY_PROBE_QUERY, sizeof KITTY_PROBE_QUERY - 1) && awaitAnswers(inFd, timeoutMs);
            tcsetattr(inFd, TCSANOW, &saved);
        }
        releaseTerminationSignals();
    }
    setKittyKeyboardDetected(detected);
    return detected;
}

bool kittyKeyboardDetected() { return kittyDetected; }

void setKittyKeyboardDetected(bool detected) { kittyDetected = detected; }

bool parseKittyFlagsAnswer(const char* bytes, std::size_t length, int* flags) {
    if (length < 5 || bytes[0] != '\x1b' || bytes[1] != '[' || bytes[2] != '?' || bytes[length - 1] != 'u') {
        return false;
    }
    int value = 0;
    for (std::size_t i = 3; i + 1 < length; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9' || value > 0xFFFF) {
            return false;
        }
        value = value * 10 + (bytes[i] - '0');
    }
    *flags = value;
    return true;
}

bool isDeviceAttributesAnswer(const char* bytes, std::size_t length) {
    if (length < 4 || bytes[0] != '\x1b' || bytes[1] != '[' || bytes[2] != '?' || bytes[length - 1] != 'c') {
        return false;
    }
    for (std::size_t i = 3; i + 1 < length; ++i) {
        if ((bytes[i] < '0' || bytes[i] > '9') && bytes[i] != ';') {
            return false;
        }
    }
    return true;
}
