// Finding out at start-up whether the terminal speaks the kitty keyboard protocol: ask
// for its flags ("CSI ? u") and then for the primary device attributes ("CSI c"),
// which every terminal answers. Only a flags answer ("CSI ? flags u") that comes
// before the attributes counts.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char KITTY_PROBE_QUERY[] = "\x1b[?u\x1b[c";
inline constexpr int KITTY_PROBE_TIMEOUT_MS = 200;

enum class KittyProbeResult : uint8_t { Waiting, Supported, NotSupported };

// Scans the terminal's answers as they come in, in pieces of any size.
struct KittyProbe {
    uint8_t state;       // where the scanner is in an escape sequence
    bool privateMarker;  // the sequence opened with "CSI ?"
    bool digitsOnly;     // nothing but digits after the '?' so far
    bool sawDigit;       // at least one digit after the '?'
    bool flagsAnswered;  // a flags answer came before the attributes
    KittyProbeResult result;
};

void startKittyProbe(KittyProbe& probe);
KittyProbeResult feedKittyProbe(KittyProbe& probe, const uint8_t* data, std::size_t length);

// Sends the query on outFd and waits at most timeoutMs for the answers on inFd, with
// echo and line editing off meanwhile (the terminal is put back as it was). Records
// the result for kittyKeyboardDetected and answers it. Nothing is sent when inFd is
// not a terminal. Call it once, before curses takes over the terminal.
bool detectKittyKeyboard(int inFd, int outFd, int timeoutMs = KITTY_PROBE_TIMEOUT_MS);

// What the last detection found; false before any.
bool kittyKeyboardDetected();
void setKittyKeyboardDetected(bool detected);

// One complete escape sequence as the terminal layer hands it on: a flags answer
// (with the flags in *flags), or a device attributes answer.
bool parseKittyFlagsAnswer(const char* bytes, std::size_t length, int* flags);
bool isDeviceAttributesAnswer(const char* bytes, std::size_t length);
