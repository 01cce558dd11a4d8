// The Windows console: the screen model is written into a screen buffer of the
// program's own with WriteConsoleOutputW, keys come from ReadConsoleInputW, and every
// way out (the end of the run, the console window closed, the console gone) gives the
// console back with the modes, code pages, cursor, screen buffer and title it had.
#pragma once

#include "platform/windows/consolekeys.h"

// Takes over the console. On failure (no console) it writes one line on stderr saying
// why and answers false; nothing is changed then.
bool consoleStart();
// Gives the console back, then writes the text of the screen model into it so that the
// run's console output stays visible. Safe to call more than once.
void consoleStop();
// Sets the console's title while the console is taken over; the title it had comes
// back with the console, on every way out.
void consoleShowTitle(const wchar_t* title);

// Presents the screen and waits for the next key event, presses and releases alike;
// a resize meanwhile redraws. While the window is too small for the screen, key events
// are dropped: nothing acts on a screen the user cannot see. timeoutMs < 0 waits for
// ever. Answers false when the time ran out or the console failed.
bool readConsoleKeyEvent(ConsoleKeyEvent* event, int timeoutMs);

// A filter every key event read passes first (nullptr, the start state, for none): an
// event it answers true for is dropped. The capture sets it to keep a key still held
// after its wait from the editor.
using KeyEventFilter = bool (*)(const ConsoleKeyEvent& event);
void setKeyEventFilter(KeyEventFilter filter);
