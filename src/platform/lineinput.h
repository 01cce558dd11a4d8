// Line input on the screen: printable characters echo at the cursor up to the limit
// (more are refused with a beep), Backspace takes back the last one, Enter ends.
#pragma once

// Reads at most maxLength characters into out (room for maxLength + 1) and answers
// how many were read. The Enter is not stored.
int inputLine(char* out, int maxLength);
