// A file's full name as DOS 2 would resolve it, for the DOS versions that cannot say
// themselves (TRUENAME came with DOS 3): drive letter, the directory from the root,
// every part in capitals and cut to DOS's 8.3, "." and ".." taken away.
#pragma once

#include <cstddef>

// The drive letter path names (in capitals), or currentDrive when it names none.
char driveOfPath(const char* path, char currentDrive);

// True when path, past its drive, starts at the root directory.
bool pathFromRoot(const char* path);

// The full name of path on drive into out (outBytes long). directory is that drive's
// current directory as DOS gives it (no drive, no leading backslash; "" for the root)
// and is read only when path does not start at the root. False when the name cannot be
// told for sure: a part with a byte DOS may map through its country table (0x80 and
// above), two dots in a part, ".." above the root, an empty name, or too long a result.
bool fullDosName(const char* path, char drive, const char* directory, char* out, std::size_t outBytes);
