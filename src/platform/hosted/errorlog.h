// The failure report's line for a log, where the standard error stream is not the
// terminal: the message without the console's line ends and its closing colon, then
// the system's text, on one line of stderr. For the systems that have such a stream.
#pragma once

void writeErrorLogLine(const char* message, const char* systemText);
