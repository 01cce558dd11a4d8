// The console the program runs on, taken over for the run and given back at its end.
#pragma once

// Takes over the console. On failure (no usable console) it says why, on the standard
// error stream where there is one, and answers false; nothing is changed then.
bool startConsoleSession();
// Gives the console back as it was found, leaving the run's console output in view.
// Safe to call more than once.
void stopConsoleSession();
