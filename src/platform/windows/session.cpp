#include "platform/session.h"

#include "platform/windows/winconsole.h"

bool startConsoleSession() { return consoleStart(); }

void stopConsoleSession() { consoleStop(); }
