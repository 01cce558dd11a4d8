// Buffered text files with DOS line ends: "\n" is written as CR LF; reading drops
// every CR and ends at the first 0x1A byte. Failures leave errno as the last error.
#pragma once

#include <cstddef>

// Bytes a file takes from or hands to the system at a time on a hosted system (the DOS
// build has its own, smaller blocks). A write goes out as one whole block, whatever line
// it ends in: 64 KiB, a multiple of every file system's preferred size, which a disk
// takes in far fewer requests than pieces of 16 KB (the file's last block excepted).
inline constexpr std::size_t TEXT_READ_BLOCK = 16384;
inline constexpr std::size_t TEXT_WRITE_BLOCK = 65536;

// The most characters readTextLine hands out at a time.
inline constexpr int TEXT_LINE_MOST = 255;

// An open file; what it holds is the platform's.
struct TextFile;

// mode "r" opens an existing file for reading, "w" creates or empties one for writing.
// Only a regular file is opened: "r" never waits on a FIFO or a device, and "w" follows
// no symbolic link, empties no file that has a second name (EMLINK) and creates or
// empties nothing else. Answers nullptr on failure;
// notRegular, when given, tells whether that was because something other than a
// regular file stands at the path (errno then says what: EISDIR for a directory,
// EINVAL for a FIFO, device or socket).
TextFile* openTextFile(const char* path, const char* mode, bool* notRegular = nullptr);

// The standard input, read as a text file (a pipe, a redirected file or a terminal
// alike); closing it lets go of what was opened for it. nullptr with errno set on failure.
TextFile* openStandardInput();

// Reads at most size - 1 characters of one line into buffer, the "\n" kept, and adds a
// terminator. Answers the number of characters stored (0 at the end of the file or on a
// read error), so that a line holding NUL bytes can be measured.
int readTextChars(TextFile* file, char* buffer, int size);

// Hands out what readTextChars would read with a buffer of most + 1 bytes (most at most
// TEXT_LINE_MOST), without copying it: *line points at the characters (no terminator
// follows them), which stay valid until the next read of the file.
int readTextLine(TextFile* file, const char** line, int most);

// The bytes of the file that stand in its block and are not handed out yet: *bytes
// points at them, and the answer is how many (0 when the block holds none; the next
// readTextLine reads on). They are as the file holds them, carriage returns included,
// and stay valid until the next read of the file. A reader that finds whole lines
// ended by CR LF among them takes them with takeTextLines instead of reading them one
// by one. The file ends at its first TEXT_END_MARK, which may stand among them: the
// lines taken must hold none (readTextLine ends the file there).
std::size_t peekTextLines(TextFile* file, const char** bytes);
inline constexpr char TEXT_END_MARK = 0x1A;
// Hands out the first length bytes that peekTextLines showed, which are whole lines each
// ended by CR LF (with lineFeedsAlone, some of them by a line feed alone; no other
// carriage return stands among them), as readTextLine would have handed them out one by
// one: a line copy gets them all, each ended by CR LF (endLineCopy leaves none of them
// out), and reading goes on behind them.
void takeTextLines(TextFile* file, std::size_t length, bool lineFeedsAlone);

// Passes over the first bytes of a file just opened for reading when they are the
// length bytes given (a mark at its start, which is no part of its text), and answers
// true; otherwise the reading stays at the start and the answer is false. Before any
// line is read or copied; length is at most a few bytes.
bool passOverLeadingBytes(TextFile* file, const char* bytes, std::size_t length);

// Writes every line that readTextLine or readTextChars hands out from now on to copy (a
// file open for writing) as writeTextLine would, or writeTextChars for a part without
// a line feed, each once the next read has begun. Lines that stand in the block as the
// copy needs them (ended by CR LF) go to it in whole runs of the block, not one by one.
// Write errors show in copy's textFileError.
void copyLinesTo(TextFile* file, TextFile* copy);
// Writes what is left of the copy, the last line handed out with it or not, and stops
// the copy; the last line handed out is no longer valid. The copy then holds exactly
// the lines handed out (but the last one, when left out).
void endLineCopy(TextFile* file, bool withLastLine);

// Writes a string. True when it is written (or buffered to be), false on failure.
bool writeText(TextFile* file, const char* text);
// Writes length characters, NUL bytes included. Answers as writeText does.
bool writeTextChars(TextFile* file, const char* text, std::size_t length);
// Writes one line: length characters, no line feed among them, then the line end.
// Answers as writeText does.
bool writeTextLine(TextFile* file, const char* text, std::size_t length);
// Text written in place, line ends and all: textRoom answers room for at most most
// bytes (most at most TEXT_ROOM_MOST, which every build's write block holds) in the
// file's own block, or nullptr when the block cannot be written out to make it;
// endText keeps the first length bytes, as they are. A hosted write block has this much
// room behind it, so that the text written in place may run past the block's end: the
// block then goes out whole and what ran past it starts the next.
inline constexpr std::size_t TEXT_ROOM_MOST = 1024;
char* textRoom(TextFile* file, std::size_t most);
bool endText(TextFile* file, std::size_t length);
// Formatted write. Answers as writeText does.
bool printText(TextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True once a read or a write has failed; stays set.
bool textFileError(const TextFile* file);

// Writes out what is buffered and makes it durable on disk. True when done.
bool syncTextFile(TextFile* file);

// Writes out what is buffered and closes. True when done, false when the last write
// fails. The file is closed either way.
bool closeTextFile(TextFile* file);

// Deletes a file. True when done.
bool deleteFile(const char* path);

// Creates the backup of source (a file open for reading, from sourcePath) at path,
// empty, for writing. It never holds more than source's permission bits allow, and it
// is never source itself (EBUSY; on DOS, where a file has no identity of its own, the
// two paths' canonical names tell), a file with a second name (EMLINK), a link or anything other than a
// regular file; a file another user left there is removed and a new one made, or
// refused when it cannot be removed. Answers nullptr with errno set on failure, having
// changed nothing. Where the backup at path is another pelnocfg's, which holds it while
// it edits, that is said on the console here (naming the backup's full path) and errno
// is TEXT_HELD_BY_ANOTHER, which no system's error code is. The backup made is held for
// this run until releaseFileLock.
TextFile* openBackupFile(const char* path, const TextFile* source, const char* sourcePath);
// The heap (heapUse's) that the backup takes while it is open: what a load without one
// counts in, so that what it lets a file grow to still loads with one.
std::size_t backupHeapBytes();
inline constexpr int TEXT_HELD_BY_ANOTHER = -1;

// The full name of path, for a message: the current directory's in front of a relative
// one. Valid until the next call; path itself where the full name cannot be told.
const char* fullFileName(const char* path);

// ---- Replacing a file as a whole ----
// The new text goes to a new file beside the old one, which takes the old one's place
// only once it is complete and on the disk: a failed or interrupted replacement leaves
// the old file as it was. Where the file was read and locked (lockTextFile), the
// replacement goes exactly there: into the directory it was read from (its target's,
// when the path was a symbolic link then) and under its name there, replacing whatever
// entry stands at that name without following it. It is refused (ESTALE) when what
// stands there is no longer the file read, unchanged, and the change was not accepted
// (acceptEditedFileChange).

// The step at which a replacement failed.
enum ReplaceFailure {
    REPLACE_REFUSED,       // the old file cannot be replaced: missing, read-only, not a regular file
    REPLACE_NOT_CREATED,   // the new file cannot be created
    REPLACE_WRITE_FAILED,  // the new file cannot be written out, made durable or closed
    REPLACE_NOT_PLACED,    // the new file cannot take the old one's place
};

// Opens the new file for writing, with the old file's permission bits (and its owner
// and group where the system lets us give them). Answers nullptr with errno and
// *failure (REPLACE_REFUSED or REPLACE_NOT_CREATED) set when that cannot be done.
TextFile* openReplacement(const char* path, ReplaceFailure* failure);

// Writes out what is buffered, makes it durable, closes the new file and puts it in
// the old one's place. True when done; false with errno and *failure
// (REPLACE_WRITE_FAILED or REPLACE_NOT_PLACED) set on failure, when the new file is
// gone again and the old one is as it was, with one exception: where the directory
// cannot be made durable after the new file took its place, the new file stays in
// place but the save still counts as failed (REPLACE_WRITE_FAILED), so that the
// backup is kept. The editor's lock (lockTextFile) passes to the new file.
bool commitReplacement(TextFile* file, ReplaceFailure* failure);

// Closes the new file and deletes it; the old one stays. errno is kept.
void discardReplacement(TextFile* file);

// ---- One editor per file ----

enum FileLock {
    FILE_LOCK_TAKEN,    // held until the end of the run (or the next lockTextFile)
    FILE_LOCK_BUSY,     // another pelnocfg holds it
    FILE_LOCK_FOREIGN,  // another program, not a pelnocfg, holds a lock on it
    FILE_LOCK_MOVED,    // the path names another file now (it was replaced meanwhile)
};

// Takes the editor's advisory lock on a file opened from path, and remembers where it
// was read. Where the system cannot lock the file at all, the run goes on as if it were
// taken. Once the lock is held, the new files that killed saves of this file left
// beside it are removed.
FileLock lockTextFile(TextFile* file, const char* path);
// Lets the lock go and forgets the place, and lets the backup go (the end of the run
// does it too).
void releaseFileLock();

// ---- The file being edited ----

// True when what stands now where the locked file was read is another file, a link,
// or that file changed since it was read (its size or its modification time). False
// when nothing stands there (a save reports that) and where nothing was locked.
bool editedFileChanged();
// The user agreed to overwrite what stands there now: a save may replace it.
void acceptEditedFileChange();
