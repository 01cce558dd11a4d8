// The failure report for file-system errors: the message, ": ", the system's text
// for the last error (errno) and a line end, on the console. When the standard error
// stream is not the terminal, the same report is written there too.
#pragma once

void reportError(const char* message);

// While on, a report goes to the console alone, never to the standard error stream as
// well: the commands that run without a screen give every message there themselves.
void keepReportsOnConsole(bool on);
