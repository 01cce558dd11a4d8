// Capturing on the Linux virtual console: for the capture the console keyboard is put
// in raw mode (K_RAW), where it delivers the keyboard's own set-1 bytes, presses and
// releases of every key. The mode that was there before is put back afterwards, on
// every way out, and raw bytes still queued are discarded so that none is later read
// as a key; so are the characters queued before the switch to raw mode. The system
// calls go through ConsoleKeyboardOps so that tests can stand in.
#pragma once

#include <termios.h>

#include <cstdint>

struct ConsoleKeyboardOps {
    int (*getKeyboardMode)(int fd, int* mode);  // KDGKBMODE; fails on anything but a console
    int (*setKeyboardMode)(int fd, int mode);   // KDSKBMODE; fails without permission
    int (*getAttributes)(int fd, termios* attributes);
    int (*setAttributes)(int fd, const termios* attributes);
    int (*discardInput)(int fd);
    // Waits at most timeoutMs (< 0: for ever) and reads at most size bytes: answers
    // their number, 0 when the time ran out, -1 when the input failed.
    int (*readBytes)(int fd, uint8_t* buffer, int size, int timeoutMs);
    // The terminal's restore actions: putting the mode back (and raw mode again after a
    // stop) is one while a capture runs.
    int (*registerRestore)(void (*restore)(), void (*resume)());
    void (*unregisterRestore)(int id);
};

// The system's calls, with the given restore registry.
ConsoleKeyboardOps systemConsoleKeyboardOps(int (*registerRestore)(void (*restore)(), void (*resume)()),
                                            void (*unregisterRestore)(int id));

// Captures one key from the console on fd. Answers false when fd is not a console or
// raw mode cannot be set (nothing was changed then), or when the input failed (the
// console is put back then): the caller goes on to another source.
bool captureFromConsole(const ConsoleKeyboardOps& ops, int fd, bool win32, uint16_t* value);
