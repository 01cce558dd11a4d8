// Finding out at start-up whether the terminal speaks the kitty keyboard protocol: ask
// for its flags ("CSI ? u") and then for the primary device attributes ("CSI c"),
// which every terminal answers. Only a flags answer ("CSI ? flags u") that comes
// before the attributes counts.
//
// A terminal may answer after the start-up wait (kitty does on a cold start, while it
// compiles its shaders). The answers still due are then taken out of the key stream
// wherever keys are read, and what they say counts from then on. When a capture starts
// and still no answer has come, the terminal is asked again, with a longer wait: the
// user has just pressed Enter and waits for "Press Key" anyway.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/terminal/termkeys.h"

inline constexpr char KITTY_PROBE_QUERY[] = "\x1b[?u\x1b[c";
inline constexpr int KITTY_PROBE_TIMEOUT_MS = 200;
inline constexpr int KITTY_RECHECK_TIMEOUT_MS = 500;

enum class KittyProbeResult : uint8_t { Waiting, Supported, NotSupported };

// Scans the terminal's answers as they come in, in pieces of any size.
struct KittyProbe {
    uint8_t state;       // where the scanner is in an escape sequence
    bool privateMarker;  // the sequence opened with "CSI ?"
    bool digitsOnly;     // nothing but digits after the '?' so far
    bool sawDigit;       // at least one digit after the '?'
    bool flagsAnswered;  // a flags answer came before the attributes
    uint8_t answers;     // answers scanned (flags or attributes), to tell them from keys
    KittyProbeResult result;
};

// What was read while waiting for the answers that was no answer: keys typed ahead, in
// order, for the key reader.
inline constexpr std::size_t KITTY_TYPEAHEAD_SIZE = 256;
struct KittyTypeahead {
    uint8_t bytes[KITTY_TYPEAHEAD_SIZE];
    uint16_t length;
};

void startKittyProbe(KittyProbe& probe);
KittyProbeResult feedKittyProbe(KittyProbe& probe, const uint8_t* data, std::size_t length);

// Sends the query on outFd and waits at most timeoutMs for the answers on inFd, with
// echo and line editing off meanwhile (the terminal is put back as it was). Records
// the result for kittyKeyboardDetected and answers it; without an answer in time the
// question stays open. Whatever else was read is in *typed. Nothing is sent when inFd
// is not a terminal. Call it once, before the full-screen mode is set.
bool detectKittyKeyboard(int inFd, int outFd, KittyTypeahead* typed, int timeoutMs = KITTY_PROBE_TIMEOUT_MS);

// What the terminal has answered so far; false before any answer.
bool kittyKeyboardDetected();
// Whether the question is still open: asked, and no answer has come.
bool kittyKeyboardUnanswered();
// Tests: a terminal that answered (nothing due any more).
void setKittyKeyboardDetected(bool detected);

// Whether the sequence is an answer still due to the question (then it is noted and is
// no key). Only while answers are due: the key capture's own questions come later, and
// the terminal answers in order.
bool takeLateKittyAnswer(const char* bytes, std::size_t length);
// readKey with the late answers taken out.
bool readKeyPastLateKittyAnswers(TermKeyReader readKey, TermKey* key, int timeoutMs);

// Before a capture, while the question is still open: asks again on outFd and reads
// keys until the terminal has answered or timeoutMs has passed. A key typed before
// the answer ends the wait: it is in *typed, for the capture, and the answer true.
bool askKittyKeyboardAgain(TermKeyReader readKey, int outFd, TermKey* typed, int timeoutMs = KITTY_RECHECK_TIMEOUT_MS);

// One complete escape sequence as the terminal layer hands it on: a flags answer
// (with the flags in *flags), or a device attributes answer.
bool parseKittyFlagsAnswer(const char* bytes, std::size_t length, int* flags);
bool isDeviceAttributesAnswer(const char* bytes, std::size_t length);
