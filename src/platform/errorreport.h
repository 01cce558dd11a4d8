// The failure report for file-system errors: the message, ": ", the system's text
// for the last error (errno) and a line end, on the console. When the standard error
// stream is not the terminal, the same report is written there too.
#pragma once

void reportError(const char* message);
