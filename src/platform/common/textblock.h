// The text mode over a backend's binary block reads and writes. The text mode itself
// (readTextLine, readTextChars, writeText, writeTextChars, printText, textFileError) is
// written once; each backend's TextFile holds a TextBlock and gives its bytes to and
// from the system with the two block functions below.
#pragma once

#include <cstddef>

struct TextFile;

// One block of a file's bytes and where the reading or the writing stands in it.
struct TextBlock {
    char* bytes;
    std::size_t size;
    // Reading: the bytes from next to filled are not handed out yet. Writing: the first
    // filled bytes wait to be written.
    std::size_t next;
    std::size_t filled;
    // Writing: the bytes behind size that text written in place may run into (0: none,
    // the block is written out before such text whenever it would not fit).
    std::size_t spill;
    bool writing;
    bool lastRead;  // reading: the file has no more bytes to give (its end, a 0x1A or a failure)
    bool failed;    // a read or a write failed; stays set
    int error;      // the last error of the first failure
};

// Starts a block over size bytes (more than TEXT_LINE_MOST) for a file just opened;
// spill bytes more stand behind them for text written in place (writing only).
void startTextBlock(TextBlock& block, char* bytes, std::size_t size, bool writing, std::size_t spill);

// Writes out what waits in the block. False when that fails, or when a write failed
// before (errno is then that failure's); the bytes are dropped either way.
bool flushTextBlock(TextFile* file);

// ---- What each backend provides ----

TextBlock& textBlockOf(TextFile* file);
const TextBlock& textBlockOf(const TextFile* file);

// Reads at most size bytes. Answers how many, 0 at the end of the file, or -1 with
// errno set on failure.
long readFileBlock(TextFile* file, char* bytes, std::size_t size);

// Writes all length bytes (length > 0). False with errno set on failure, a write that
// the system takes only in part included.
bool writeFileBlock(TextFile* file, const char* bytes, std::size_t length);

// The last error that stands for memory running out.
extern const int TEXT_OUT_OF_MEMORY;
