#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/blockwritehook.h"
#include "platform/bytescan.h"
#include "platform/formatted.h"

// A new file that is to take the place of an old one.
struct Replacement {
    std::string target;     // the old file, symbolic links resolved
    std::string temporary;  // the new file, in the same directory
    int directory = -1;     // that directory, synced once the new file is in place
};

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    bool writing;
    bool ended;  // a 0x1A byte was read: the file ends there
    // Lines go through this block rather than through the stream one at a time, which
    // keeps a large file's lines cheap. Reading: the bytes from next to filled are not
    // handed out yet. Writing: the first filled bytes wait to be written.
    std::size_t next;
    std::size_t filled;
    Replacement* replacement;  // a new file that is to take another's place, or nullptr
    char block[TEXT_READ_BLOCK];
};

namespace {

constexpr char END_OF_FILE_MARK = 0x1A;

// Hands the block to the system. False when that fails (errno and the stream's error
// flag tell why); the bytes are dropped either way.
bool flushBlock(TextFile* file) {
    const std::size_t length = file->filled;
    file->filled = 0;
    if (length == 0) {
        return true;
    }
    const bool written = std::fwrite(file->block, 1, length, file->stream) == length;
    noteBlockWritten();
    return written;
}

// Copies length bytes into the block, handing it on whenever it is full.
bool putBytes(TextFile* file, const char* bytes, std::size_t length) {
    while (length > 0) {
        if (file->filled == TEXT_READ_BLOCK && !flushBlock(file)) {
            return false;
        }
        const std::size_t room = TEXT_READ_BLOCK - file->filled;
        const std::size_t part = length < room ? length : room;
        std::memcpy(file->block + file->filled, bytes, part);
        file->filled += part;
        bytes += part;
        length -= part;
    }
    return true;
}

// Writes text with every "\n" turned into CR LF. Answers false on a failed write.
bool putTranslated(TextFile* file, const char* text, std::size_t length) {
    // A line, short and with its line feed at the end, is translated straight into the
    // block when it surely fits: cheaper than looking for the line feed with a call.
    if (TEXT_READ_BLOCK - file->filled >= 2 * length) {
        char* out = file->block + file->filled;
        const char* const end = text + length;
        // Eight bytes at a time up to the next line feed; whole words are stored, what
        // lies past the line feed is written over next.
        while (end - text >= static_cast<std::ptrdiff_t>(sizeof(uint64_t))) {
            const uint64_t word = loadWord(text);
            std::memcpy(out, &word, sizeof word);
            const uint64_t lineFeeds = bytesEqual(word, '\n');
            if (lineFeeds == 0) {
                text += sizeof word;
                out += sizeof word;
                continue;
            }
            const int before = firstMarked(lineFeeds);
            text += before + 1;
            out += before;
            *out++ = '\r';
            *out++ = '\n';
        }
        for (; text < end; ++text) {
            if (*text == '\n') {
                *out++ = '\r';
            }
            *out++ = *text;
        }
        file->filled = static_cast<std::size_t>(out - file->block);
        return true;
    }
    const char* const end = text + length;
    while (text < end) {
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        if (!putBytes(file, text, static_cast<std::size_t>(stop - text))) {
            return false;
        }
        if (found == nullptr) {
            break;
        }
        if (TEXT_READ_BLOCK - file->filled < 2 && !flushBlock(file)) {
            return false;
        }
        file->block[file->filled++] = '\r';
        file->block[file->filled++] = '\n';
        text = stop + 1;
    }
    return true;
}

bool refillBlock(TextFile* file) {
    file->next = 0;
    file->filled = std::fread(file->block, 1, TEXT_READ_BLOCK, file->stream);
    return file->filled > 0;
}

// Line feed, carriage return and the end mark are the bytes a read stops at; all of
// them are below 0x1B, so one comparison passes over every other byte.
constexpr unsigned char LOWEST_ORDINARY_BYTE = 0x1B;

bool isSpecialByte(char c) {
    return static_cast<unsigned char>(c) < LOWEST_ORDINARY_BYTE && (c == '\n' || c == '\r' || c == END_OF_FILE_MARK);
}

// Copies the bytes from p up to limit that need no look to out, eight at a time while
// eight are there, and stops at the first byte that does (or at limit). Whole words are
// stored even when a special byte stands in them: the caller's buffer has room for
// everything up to limit, and what follows the stop is written over or cut off.
void copyOrdinary(const char*& p, const char* limit, char*& out) {
    while (limit - p >= static_cast<std::ptrdiff_t>(sizeof(uint64_t))) {
        const uint64_t word = loadWord(p);
        std::memcpy(out, &word, sizeof word);
        const uint64_t marks = bytesBelow(word, LOWEST_ORDINARY_BYTE);
        if (marks == 0) {
            p += sizeof word;
            out += sizeof word;
            continue;
        }
        const int ordinary = firstMarked(marks);
        p += ordinary;
        out += ordinary;
        if (isSpecialByte(*p)) {
            return;
        }
        ++p;  // a tab or another control character: an ordinary byte
        ++out;
    }
    while (p < limit && !isSpecialByte(*p)) {
        *out++ = *p++;
    }
}

}  // namespace

// ---- Opening ----

namespace {

// What a file that is not a regular one reports.
int notRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// A descriptor opened without waiting goes back to ordinary blocking reads and writes.
void clearNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

// Opened without waiting (a FIFO or a device would block the open itself), then
// checked: only a regular file is kept. "w" follows no symbolic link, refuses a file
// with more than one name, and empties the file only once it is known to be fit.
int openRegular(const char* path, bool writing, bool* notRegular) {
    const int flags = writing ? O_WRONLY | O_CREAT | O_NOFOLLOW : O_RDONLY;
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        if (notRegular != nullptr) {
            *notRegular = true;
        }
        errno = notRegularError(info.st_mode);
        return -1;
    }
    // A second name for another file (a planted hard link) is not written through either.
    if (writing && info.st_nlink > 1) {
        close(fd);
        errno = EMLINK;
        return -1;
    }
    if (writing && info.st_size > 0 && ftruncate(fd, 0) != 0) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
        return -1;
    }
    clearNonBlocking(fd);
    return fd;
}

TextFile* wrapDescriptor(int fd, bool writing) {
    std::FILE* stream = fdopen(fd, writing ? "wb" : "rb");
    if (stream == nullptr) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
        return nullptr;
    }
    auto* file = new (std::nothrow) TextFile;
    if (file == nullptr) {
        std::fclose(stream);
        errno = ENOMEM;
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    file->stream = stream;
    file->writing = writing;
    file->ended = false;
    file->next = 0;
    file->filled = 0;
    file->replacement = nullptr;
    return file;
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode, bool* notRegular) {
    const bool writing = mode[0] == 'w';
    if (notRegular != nullptr) {
        *notRegular = false;
    }
    const int fd = openRegular(path, writing, notRegular);
    if (fd < 0) {
        return nullptr;
    }
    return wrapDescriptor(fd, writing);
}

int readTextChars(TextFile* file, char* buffer, int size) {
    if (size < 2) {
        return 0;
    }
    const auto room = static_cast<std::size_t>(size - 1);
    std::size_t count = 0;
    while (!file->ended && count < room) {
        if (file->next == file->filled && !refillBlock(file)) {
            break;
        }
        const char* p = file->block + file->next;
        const char* const filled = file->block + file->filled;
        const char* const limit = p + std::min(static_cast<std::size_t>(filled - p), room - count);
        char* out = buffer + count;
        copyOrdinary(p, limit, out);
        count = static_cast<std::size_t>(out - buffer);
        if (p == limit) {
            file->next = static_cast<std::size_t>(p - file->block);
            continue;
        }
        const char c = *p++;
        // The common CR LF is taken in one go: the carriage return is dropped.
        const bool carriageReturnLineFeed = c == '\r' && p < filled && *p == '\n' && count < room;
        if (carriageReturnLineFeed) {
            ++p;
        }
        file->next = static_cast<std::size_t>(p - file->block);
        if (c == END_OF_FILE_MARK) {
            file->ended = true;
            break;
        }
        if (c == '\n' || carriageReturnLineFeed) {
            buffer[count++] = '\n';
            break;
        }
        // Any other carriage return is dropped.
    }
    buffer[count] = '\0';
    return static_cast<int>(count);
}

bool writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

bool writeTextChars(TextFile* file, const char* text, std::size_t length) { return putTranslated(file, text, length); }

bool printText(TextFile* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool written = deliverFormatted<512>(
        false, [file](std::string_view text) { return putTranslated(file, text.data(), text.size()); }, format, args);
    va_end(args);
    return written;
}

bool textFileError(const TextFile* file) { return std::ferror(file->stream) != 0; }

bool syncTextFile(TextFile* file) {
    if (file->writing && !flushBlock(file)) {
        return false;
    }
    return std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0;
}

bool closeTextFile(TextFile* file) {
    const bool flushed = !file->writing || flushBlock(file);
    int savedErrno = errno;
    const int result = std::fclose(file->stream);
    if (flushed) {
        savedErrno = errno;
    }
    // A replacement ends with commitReplacement or discardReplacement; closed any
    // other way it is left alone.
    delete file->replacement;
    delete file;
    errno = savedErrno;
    return flushed && result == 0;
}

bool deleteFile(const char* path) { return std::remove(path) == 0; }

// ---- Replacing a file as a whole ----

namespace {

// The descriptor through which the editor's lock is held, or -1.
int heldLock = -1;

// Read-only as DOS means it: the owner's write permission is off, or the user who runs
// the program may not write the file. (Root may write anything, so for root only the
// bit counts.) errno says why.
bool isReadOnly(const char* path, const struct stat& info) {
    if ((info.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return true;
    }
    return geteuid() != 0 && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

// A name beside target that no other run uses: the process id, and a count should a
// file of that name be left from an earlier run. Created exclusively, so nothing that
// stands there already (a file, a planted link) is ever written through.
int createBeside(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + "." + std::to_string(static_cast<long>(getpid()));
        if (attempt > 0) {
            name += "-" + std::to_string(attempt);
        }
        name += ".new";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the new file what the old one had: owner and group first (changing them may
// clear the set-id bits), then the permission bits.
bool copyAttributes(int fd, const struct stat& info) {
    if (geteuid() == 0 && fchown(fd, info.st_uid, info.st_gid) != 0) {
        return false;
    }
    return fchmod(fd, info.st_mode & 07777) == 0;
}

void closeKeepingErrno(int fd) {
    if (fd >= 0) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
    }
}

// Ends a replacement that failed: the new file goes, errno stays.
void dropReplacement(Replacement* replacement) {
    const int savedErrno = errno;
    if (!replacement->temporary.empty()) {
        unlink(replacement->temporary.c_str());
    }
    closeKeepingErrno(replacement->directory);
    delete replacement;
    errno = savedErrno;
}

}  // namespace

TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    *failure = REPLACE_REFUSED;
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
        return nullptr;
    }
    auto* replacement = new (std::nothrow) Replacement;
    if (replacement == nullptr) {
        std::free(resolved);
        errno = ENOMEM;
        return nullptr;
    }
    replacement->target = resolved;
    std::free(resolved);
    struct stat info {};
    if (stat(replacement->target.c_str(), &info) != 0 || isReadOnly(replacement->target.c_str(), info)) {
        dropReplacement(replacement);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = notRegularError(info.st_mode);
        dropReplacement(replacement);
        return nullptr;
    }
    *failure = REPLACE_NOT_CREATED;
    // realpath answers an absolute name: there is always a '/'.
    const std::size_t slash = replacement->target.rfind('/');
    const std::string directory = slash == 0 ? "/" : replacement->target.substr(0, slash);
    replacement->directory = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (replacement->directory < 0) {
        dropReplacement(replacement);
        return nullptr;
    }
    std::string temporary;
    const int fd = createBeside(replacement->target, temporary);
    if (fd < 0) {
        dropReplacement(replacement);
        return nullptr;
    }
    replacement->temporary = temporary;
    if (!copyAttributes(fd, info)) {
        closeKeepingErrno(fd);
        dropReplacement(replacement);
        return nullptr;
    }
    TextFile* file = wrapDescriptor(fd, true);
    if (file == nullptr) {
        dropReplacement(replacement);
        return nullptr;
    }
    file->replacement = replacement;
    return file;
}

bool commitReplacement(TextFile* file, ReplaceFailure* failure) {
    Replacement* replacement = file->replacement;
    file->replacement = nullptr;
    const int fd = fileno(file->stream);
    bool written = flushBlock(file) && std::fflush(file->stream) == 0 && fsync(fd) == 0;
    int failureErrno = errno;
    // The lock goes over to the new file before it takes the old one's place, so that
    // no other editor can start on it in between.
    int newLock = -1;
    if (written && heldLock >= 0) {
        newLock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (newLock >= 0 && flock(newLock, LOCK_EX | LOCK_NB) != 0) {
            close(newLock);
            newLock = -1;
        }
    }
    if (std::fclose(file->stream) != 0 && written) {
        written = false;
        failureErrno = errno;
    }
    delete file;
    bool placed = written;
    if (!written) {
        *failure = REPLACE_WRITE_FAILED;
    } else if (rename(replacement->temporary.c_str(), replacement->target.c_str()) != 0) {
        *failure = REPLACE_NOT_PLACED;
        placed = false;
        failureErrno = errno;
    }
    if (!placed) {
        closeKeepingErrno(newLock);
        errno = failureErrno;
        dropReplacement(replacement);
        return false;
    }
    if (newLock >= 0) {
        close(heldLock);
        heldLock = newLock;
    }
    // The rename itself is made durable with the directory. A file system that cannot
    // sync a directory says EINVAL; it has nothing more to write.
    bool durable = true;
    if (fsync(replacement->directory) != 0 && errno != EINVAL) {
        *failure = REPLACE_WRITE_FAILED;
        durable = false;
        failureErrno = errno;
    }
    close(replacement->directory);
    delete replacement;
    errno = failureErrno;
    return durable;
}

void discardReplacement(TextFile* file) {
    Replacement* replacement = file->replacement;
    file->replacement = nullptr;
    const int savedErrno = errno;
    std::fclose(file->stream);
    delete file;
    errno = savedErrno;
    if (replacement != nullptr) {
        dropReplacement(replacement);
    }
}

// ---- One editor per file ----

void releaseFileLock() {
    if (heldLock >= 0) {
        close(heldLock);
        heldLock = -1;
    }
}

FileLock lockTextFile(TextFile* file, const char* path) {
    releaseFileLock();
    // A descriptor of its own, so that the lock outlives the reading of the file.
    const int fd = fcntl(fileno(file->stream), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return FILE_LOCK_TAKEN;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? FILE_LOCK_BUSY : FILE_LOCK_TAKEN;
    }
    // Another editor may have replaced the file between our open and our lock: then the
    // lock sits on a file that nobody will read again.
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) == 0 &&
        (stat(path, &named) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)) {
        close(fd);
        return FILE_LOCK_MOVED;
    }
    heldLock = fd;
    return FILE_LOCK_TAKEN;
}
