// One editor per file: a second pelnocfg must not edit a pelno.ini that one is editing
// already (each would revert the other's save, and the second start would overwrite the
// backup the first one relies on). The lock is held until the program ends.
#pragma once

enum class FileLockResult {
    Taken,          // this run holds the lock now (or held it already)
    HeldByAnother,  // another pelnocfg is editing the file
    Failed,         // no lock could be taken; the last error says why
};

// Takes the lock of the file at path, however the path names it (another drive letter
// for the same folder, \\?\, a share, upper or lower case, a short name): the lock
// belongs to the file itself. A lock this run held for another file goes.
FileLockResult lockFileForRun(const char* path);
// The same for a file open as handle (a HANDLE).
FileLockResult lockOpenFileForRun(void* handle);

// Whether the file at path is the file open as handle (a HANDLE), by the same identity
// the lock is named after. False with the last error set when path names no file that
// can be looked at; *same then stays false.
bool isOpenFile(void* handle, const char* path, bool* same);

// A save puts a new file in the place of the locked one. Before the move the new file
// is locked beside the old one; after it (done or failed), only the lock of the file
// then at path is kept. So the file in place is never unlocked meanwhile. Both do
// nothing while no lock is held.
void extendFileLockTo(const char* newPath);
void keepFileLockOf(const char* path);

// Whether a file whose lock is held was deleted meanwhile: held open, it still stands at
// its name (delete pending) until the lock goes.
bool lockedFileDeleted();

// Lets the lock go (the end of the program does it too).
void releaseFileLockForRun();
