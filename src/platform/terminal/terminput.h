// The bytes read from the terminal, kept until they make a key. A sequence that has
// only begun (ESC, ESC [ 1, ...) waits the escape delay for the rest; when nothing
// more came by then, what is there is taken as it stands, a lone ESC being the Escape
// key. The bytes are read here, so that the key capture sees the raw sequences too.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/termkeys.h"

// Long enough for the rest of a sequence over a slow link, short enough that Escape
// alone still answers at once.
inline constexpr int ESCAPE_DELAY_MS = 25;

// Waits for bytes from inFd, or for a wake-up, and reads what came. Answers false when
// the time ran out (timeoutMs < 0: waits for ever). A hang-up of the terminal ends the
// process, the terminal put back: nobody can answer any more.
bool waitForInput(int inFd, int timeoutMs);

// Takes the key at the start of the bytes read; false while they hold no complete key.
// final: nothing more came within the escape delay.
bool takeInputKey(bool final, TermKey* key);
bool inputPending();
// Bytes read from the terminal before the key reader reads its own (keys typed while
// the start-up question was out): they make the first keys, in order. False when they
// do not all fit.
bool keepInput(const uint8_t* bytes, std::size_t length);

// How long the next wait may be: the escape delay while bytes are pending, else until
// the deadline; with timeoutMs < 0 there is no deadline (-1: for ever).
int nextInputWait(int timeoutMs, std::chrono::steady_clock::time_point deadline);
