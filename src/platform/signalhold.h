// Keeping termination signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) off while a file is
// being rewritten, so that a kill never leaves half a file. Releasing acts on any that
// came meanwhile. Holds nest.
#pragma once

void holdTerminationSignals();
void releaseTerminationSignals();

// While a path is set, a termination signal (or any other way out that puts the
// terminal back) deletes that file; nullptr stops it. The name must stay valid while
// it is set: the signal handler only unlinks it.
void deleteOnTermination(const char* path);
