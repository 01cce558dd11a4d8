#include "platform/session.h"

#include "platform/terminal/terminal.h"

bool startConsoleSession() { return terminalStart() != 0; }

void stopConsoleSession() { terminalStop(); }

void showFileInTitle(const char* path) { showTitle(path); }
