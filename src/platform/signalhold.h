// Keeping termination signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE) and the stop signal
// (SIGTSTP) off while a file is being rewritten or the terminal's modes change, so that
// a kill never leaves half a file and a handler never finds a mode half set. Releasing
// acts on any that came meanwhile. Holds nest.
#pragma once

void holdTerminationSignals();
void releaseTerminationSignals();

// While a path is set, a termination signal (or any other way out that puts the
// terminal back) deletes that file; nullptr stops it. The name must stay valid while
// it is set: the signal handler only unlinks it.
void deleteOnTermination(const char* path);
