// Small helpers for file descriptors and timeouts, shared by the terminal and the key
// capture, so that each write and each deadline follows one rule.
#pragma once

#include <chrono>
#include <cstddef>

// Writes all of bytes. An interrupted write goes on; a descriptor that would block
// (non-blocking, its buffer full) is waited on until it takes more, instead of spinning
// or dropping the rest. Answers false on any other error. Only write and poll: safe in
// a signal handler.
bool writeAll(int fd, const char* bytes, std::size_t length);

// The milliseconds from now to the deadline, 0 once it has passed (never negative,
// which poll would take as "for ever").
int millisecondsLeft(std::chrono::steady_clock::time_point deadline);
