// Buffered text files with DOS line ends: "\n" is written as CR LF; reading drops
// every CR and ends at the first 0x1A byte. Failures leave errno as the last error.
#pragma once

#include <cstddef>

// Bytes a file takes from or hands to the system at a time on a hosted system.
inline constexpr std::size_t TEXT_READ_BLOCK = 16384;

// An open file; what it holds is the platform's.
struct TextFile;

// mode "r" opens an existing file for reading, "w" creates or empties one for writing.
// Answers nullptr on failure.
TextFile* openTextFile(const char* path, const char* mode);

// Reads at most size - 1 characters of one line into buffer, the "\n" kept, and adds a
// terminator. Answers the number of characters stored (0 at the end of the file or on a
// read error), so that a line holding NUL bytes can be measured.
int readTextChars(TextFile* file, char* buffer, int size);

// Writes a string. Answers a non-negative number, or a negative one on failure.
int writeText(TextFile* file, const char* text);
// Writes length characters, NUL bytes included. Answers as writeText does.
int writeTextChars(TextFile* file, const char* text, std::size_t length);
// Formatted write: the number of characters formatted, or a negative number on failure.
int printText(TextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Nonzero once a read or a write has failed; stays set.
int textFileError(const TextFile* file);

// Writes out what is buffered and makes it durable on disk. 0 on success.
int syncTextFile(TextFile* file);

// Writes out what is buffered and closes. 0 on success, nonzero when the last write
// fails. The file is closed either way.
int closeTextFile(TextFile* file);

// Deletes a file. 0 on success, nonzero on failure.
int deleteFile(const char* path);
