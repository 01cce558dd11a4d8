// Nothing can end the DOS program from outside: Ctrl-C and Ctrl-Break are ignored for
// the whole run, so there is nothing to hold and no file to delete on the way out.
#include "platform/signalhold.h"

void holdTerminationSignals() {}
void releaseTerminationSignals() {}
void deleteOnTermination(const char* /*path*/) {}
