// Keeping termination signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) off while a file is
// being rewritten, so that a kill never leaves half a file. Releasing acts on any that
// came meanwhile. Holds nest.
#pragma once

void holdTerminationSignals();
void releaseTerminationSignals();
