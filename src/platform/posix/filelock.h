// One editor per file: the lock this run holds on the file it edits, and where that
// file was read, which a save and the look for another program's change go by.
#pragma once

#include "platform/posix/fileplace.h"

struct RunLock {
    int held = -1;    // the descriptor through which the editor's lock is held, or -1
    Place edited;     // where the locked file was read; its directory is -1 when not known
    int backup = -1;  // the descriptor through which the lock on this run's backup is held, or -1
};

RunLock& runLock();

// Marks the file open as fd as one that a pelnocfg locks (flock), so that another
// pelnocfg tells the lock from another program's: a save's new file gets the mark with
// the lock, before it takes the old one's place.
void markLockedFile(int fd);
