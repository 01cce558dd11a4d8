// An open text file of the POSIX build, as the files that open, back up, lock and
// replace files share it.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "platform/common/textblock.h"
#include "platform/textfile.h"

struct Replacement;

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    TextBlock text;
    Replacement* replacement;  // a new file that is to take another's place, or nullptr
    // Lines go through this block rather than through the stream one at a time, which
    // keeps a large file's lines cheap.
    char block[std::max(TEXT_READ_BLOCK, TEXT_WRITE_BLOCK + TEXT_ROOM_MOST)];
};

// What a file that is not a regular one reports.
int notRegularError(mode_t mode);

// A descriptor opened without waiting goes back to ordinary blocking reads and writes.
void clearNonBlocking(int fd);

// The text file read or written through fd, unbuffered, its block started. nullptr
// with errno set (and fd closed) when that fails.
TextFile* wrapDescriptor(int fd, bool writing);
