/*
 * Passes session start and stop to the terminal layer; titles are ignored.
 */
#include "platform/session.h"

#include "platform/posix/terminal.h"

bool startConsoleSession() { return terminalStart() != 0; }

void stopConsoleSession() { terminalStop(); }

void showFileInTitle(const char* /*path*/) {}
