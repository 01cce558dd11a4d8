// The console the program runs on, taken over for the run and given back at its end.
#pragma once

// Takes over the console. On failure (no usable console) it says why, on the standard
// error stream where there is one, and answers false; nothing is changed then.
bool startConsoleSession();
// Gives the console back as it was found, leaving the run's console output in view.
// Safe to call more than once.
void stopConsoleSession();

// Shows the file being edited in the console's title while the editor runs, where the
// console has a title: "pelnocfg - " and the file's full path. The title the console
// had is put back when the session stops, on every way out.
void showFileInTitle(const char* path);
