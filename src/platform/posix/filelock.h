// One editor per file: the lock this run holds on the file it edits, and where that
// file was read, which a save and the look for another program's change go by.
#pragma once

#include "platform/posix/fileplace.h"

struct RunLock {
    int held = -1;  // the descriptor through which the editor's lock is held, or -1
    Place edited;   // where the locked file was read; its directory is -1 when not known
    int backup = -1;  // the descriptor through which the lock on this run's backup is held, or -1
};

RunLock& runLock();
