// Waking the key loop from a signal handler. A resize, or a continue after a stop,
// means the whole screen must be painted again; the handler cannot paint, so it sets a
// request and writes a byte to a pipe that the loop polls beside the terminal, which
// ends a wait for a key at once.
#pragma once

// Opens the pipe, both ends non-blocking and closed on exec. False with errno set.
bool openWakePipe();

// The end the key loop polls; -1 before the pipe is open.
int wakeFd();
// Reads away the bytes the handlers wrote, so that the next poll waits again.
void drainWakePipe();

// From a signal handler (async-signal-safe): asks for the whole screen anew.
void requestRepaint();
// Answers whether a repaint was asked for since the last call, and clears the request.
bool takeRepaintRequest();
