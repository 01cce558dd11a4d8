// Keeping termination signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) and the stop signal
// (SIGTSTP) off while a file is being rewritten or the terminal's modes change, so that
// a kill never leaves half a file and a handler never finds a mode half set. Releasing
// acts on any that came meanwhile. Holds nest.
#pragma once

void holdTerminationSignals();
void releaseTerminationSignals();
