// The file being edited on Windows: what stood where it was read, so that a save notices
// a file that another program changed or put in its place since, and the identity of a
// file (its volume and index) by which two paths to one file are told to be one.
#pragma once

#include <cstdint>

// What the system says of a file: which one it is and its state now.
struct FileStanding {
    uint32_t volume;  // the volume's serial number
    uint64_t index;   // the file's index on it
    uint64_t size;
    uint64_t written;  // the last write time
    int64_t changed;   // the change time (its attributes too), 0 where the system has none
    uint32_t attributes;
};

// Of an open file (a HANDLE), or of whatever stands at path (a link itself, not the file
// it leads to). False with the last error set when nothing can be looked at there.
bool standingOfOpenFile(void* handle, FileStanding* standing);
bool standingAt(const char* path, FileStanding* standing);

inline bool sameFile(const FileStanding& a, const FileStanding& b) {
    return a.volume == b.volume && a.index == b.index;
}

// The file read from path, open as handle, is the one edited now; false for a file the
// system cannot say more of (nothing is checked then).
void rememberEditedFile(void* handle, const char* path);
// Nothing is edited any more.
void forgetEditedFile();
// Whether a save to path must stop: path is where the edited file was read, and what
// stands there now is another file or that file changed, and the user did not agree to
// overwrite it (acceptEditedFileChange). The last error is then ERROR_FILE_INVALID.
bool editedFileStandsChanged(const char* path);
// Whether the file edited from path was deleted since it was read (a lock holds it
// open, so its name stands until the end of the run).
bool editedFileDeleted(const char* path);
// A save has put the file this run wrote at path: it is the one edited from now on.
void rememberSavedFile(const char* path);
