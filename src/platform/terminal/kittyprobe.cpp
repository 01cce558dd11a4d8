#include "platform/terminal/kittyprobe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/posix/fdio.h"
#include "platform/signalhold.h"

namespace {

enum ScanState : uint8_t { GROUND, ESCAPE, CSI_START, CSI_BODY };

// What the terminal has said: the protocol is there (kittyDetected), whether it has
// answered at all, and how many device attributes answers are still to come for the
// questions asked (one per question), with whether a flags answer has come since the
// last of them.
bool kittyDetected = false;
bool questionOpen = false;
int answersDue = 0;
bool flagsSinceAttributes = false;

using Clock = std::chrono::steady_clock;

void endSequence(KittyProbe& probe, uint8_t final) {
    if (!probe.privateMarker) {
        return;
    }
    if (final == 'u' && probe.digitsOnly && probe.sawDigit) {
        probe.flagsAnswered = true;
        ++probe.answers;
    } else if (final == 'c') {
        probe.result = probe.flagsAnswered ? KittyProbeResult::Supported : KittyProbeResult::NotSupported;
        ++probe.answers;
    }
}

// Scans bytes read from the terminal, keeping in typed what is no answer; *sequenceStart
// is where the escape sequence being scanned began in typed.
void scanRead(KittyProbe& probe, const uint8_t* data, std::size_t count, KittyTypeahead& typed,
              std::size_t* sequenceStart) {
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i] == 0x1B) {
            *sequenceStart = typed.length;
        }
        typed.bytes[typed.length++] = data[i];
        const uint8_t answers = probe.answers;
        feedKittyProbe(probe, data + i, 1);
        if (probe.answers != answers) {
            typed.length = static_cast<uint16_t>(*sequenceStart);
        }
    }
}

// Answers the probe's result; Waiting when the time ran out first, or when typed is
// full (what was not read yet then waits in the terminal, the answers with it).
KittyProbeResult awaitAnswers(int inFd, int timeoutMs, KittyProbe& probe, KittyTypeahead& typed) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    startKittyProbe(probe);
    std::size_t sequenceStart = 0;
    for (;;) {
        const std::size_t room = sizeof typed.bytes - typed.length;
        if (room == 0) {
            return KittyProbeResult::Waiting;
        }
        const int left = millisecondsLeft(deadline);
        if (left <= 0) {
            return KittyProbeResult::Waiting;
        }
        pollfd input = {inFd, POLLIN, 0};
        const int ready = poll(&input, 1, left);
        if (ready < 0 && errno != EINTR) {
            return KittyProbeResult::NotSupported;
        }
        if (ready <= 0) {
            continue;
        }
        uint8_t buffer[64];
        const ssize_t count = read(inFd, buffer, std::min(room, sizeof buffer));
        if (count < 0 && errno != EINTR && errno != EAGAIN) {
            return KittyProbeResult::NotSupported;
        }
        if (count == 0 && (input.revents & POLLHUP) != 0) {
            return KittyProbeResult::NotSupported;  // nobody there to answer
        }
        if (count > 0) {
            scanRead(probe, buffer, static_cast<std::size_t>(count), typed, &sequenceStart);
            if (probe.result != KittyProbeResult::Waiting) {
                return probe.result;
            }
        }
    }
}

}  // namespace

void startKittyProbe(KittyProbe& probe) {
    probe = KittyProbe{GROUND, false, false, false, false, 0, KittyProbeResult::Waiting};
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

bool detectKittyKeyboard(int inFd, int outFd, KittyTypeahead* typed, int timeoutMs) {
    setKittyKeyboardDetected(false);
    typed->length = 0;
    termios saved;
    if (isatty(inFd) && tcgetattr(inFd, &saved) == 0) {
        // A kill while the terminal is without echo would leave it so: hold it off.
        holdTerminationSignals();
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        if (tcsetattr(inFd, TCSANOW, &quiet) == 0) {
            if (writeAll(outFd, KITTY_PROBE_QUERY, sizeof KITTY_PROBE_QUERY - 1)) {
                KittyProbe probe;
                const KittyProbeResult result = awaitAnswers(inFd, timeoutMs, probe, *typed);
                kittyDetected = result == KittyProbeResult::Supported;
                if (result == KittyProbeResult::Waiting) {
                    questionOpen = true;
                    answersDue = 1;  // and the flags answer too, unless it came already
                    flagsSinceAttributes = probe.flagsAnswered;
                }
            }
            tcsetattr(inFd, TCSANOW, &saved);
        }
        releaseTerminationSignals();
    }
    return kittyDetected;
}

bool kittyKeyboardDetected() { return kittyDetected; }

bool kittyKeyboardUnanswered() { return questionOpen; }

void setKittyKeyboardDetected(bool detected) {
    kittyDetected = detected;
    questionOpen = false;
    answersDue = 0;
    flagsSinceAttributes = false;
}

bool takeLateKittyAnswer(const char* bytes, std::size_t length) {
    if (answersDue == 0) {
        return false;
    }
    int flags = 0;
    if (parseKittyFlagsAnswer(bytes, length, &flags)) {
        flagsSinceAttributes = true;
        return true;
    }
    if (isDeviceAttributesAnswer(bytes, length)) {
        --answersDue;
        questionOpen = false;
        kittyDetected = kittyDetected || flagsSinceAttributes;
        flagsSinceAttributes = false;
        return true;
    }
    return false;
}

bool readKeyPastLateKittyAnswers(TermKeyReader readKey, TermKey* key, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int left = timeoutMs; readTermKey(readKey, key, left);
         left = timeoutMs < 0 ? -1 : millisecondsLeft(deadline)) {
        if (!takeLateKittyAnswer(key->bytes, key->length)) {
            return true;
        }
    }
    return false;
}

bool askKittyKeyboardAgain(TermKeyReader readKey, int outFd, TermKey* typed, int timeoutMs) {
    if (!kittyKeyboardUnanswered() || !writeAll(outFd, KITTY_PROBE_QUERY, sizeof KITTY_PROBE_QUERY - 1)) {
        return false;
    }
    ++answersDue;
    // An answer to either question settles it: the terminal answers in order, and what
    // is still due of the other is taken out of the keys later.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int left = timeoutMs; left > 0 && questionOpen; left = millisecondsLeft(deadline)) {
        if (!readTermKey(readKey, typed, left)) {
            break;
        }
        if (!takeLateKittyAnswer(typed->bytes, typed->length)) {
            return true;
        }
    }
    return false;
}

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
