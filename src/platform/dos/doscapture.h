// The keyboard vector of the capture, for the end of the program.
#pragma once

// Puts back the keyboard handler that was there before a capture, if one is running.
void restoreKeyboardVector();

// The same, written into the interrupt table without DOS, for the critical-error way out.
void dropKeyboardVector();
