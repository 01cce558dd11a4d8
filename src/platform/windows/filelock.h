// One editor per file: a second pelnocfg must not edit a pelno.ini that one is editing
// already (each would revert the other's save, and the second start would overwrite the
// backup the first one relies on). The lock is held until the program ends.
#pragma once

enum class FileLockResult {
    Taken,          // this run holds the lock now (or held it already)
    HeldByAnother,  // another pelnocfg is editing the file
    Failed,         // no lock could be taken; the last error says why
};

// Takes the lock of the file at path, however the path names it.
FileLockResult lockFileForRun(const char* path);
// Lets the lock go (the end of the program does it too).
void releaseFileLockForRun();
