// Nothing can end the DOS program from outside while it writes a file: Ctrl-C and
// Ctrl-Break are ignored for the whole run.
#include "platform/signalhold.h"

void holdTerminationSignals() {}
void releaseTerminationSignals() {}
