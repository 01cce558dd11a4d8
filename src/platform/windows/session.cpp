#include "platform/session.h"

#include "platform/windows/winconsole.h"

bool startConsoleSession() { return consoleStart(); }

void stopConsoleSession() { consoleStop(); }

// Not shown yet on the Windows console.
void showFileInTitle(const char* /*path*/) {}
