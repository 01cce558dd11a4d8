#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/common/blockwritehook.h"
#include "platform/common/textblock.h"
#include "platform/posix/filelock.h"
#include "platform/posix/fileplace.h"
#include "platform/posix/filereplace.h"
#include "platform/posix/textfilerecord.h"
#include "platform/screen.h"

TextBlock& textBlockOf(TextFile* file) { return file->text; }
const TextBlock& textBlockOf(const TextFile* file) { return file->text; }

const int TEXT_OUT_OF_MEMORY = ENOMEM;

long readFileBlock(TextFile* file, char* bytes, std::size_t size) {
    const std::size_t got = std::fread(bytes, 1, size, file->stream);
    return got == 0 && std::ferror(file->stream) != 0 ? -1 : static_cast<long>(got);
}

bool writeFileBlock(TextFile* file, const char* bytes, std::size_t length) {
    const bool written = std::fwrite(bytes, 1, length, file->stream) == length;
    noteBlockWritten();
    return written;
}

// ---- Opening ----

int notRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

void clearNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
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
    startTextBlock(file->text, file->block, writing ? TEXT_WRITE_BLOCK : TEXT_READ_BLOCK, writing, TEXT_ROOM_MOST);
    file->replacement = nullptr;
    return file;
}

namespace {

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

// A hosted build's files are not in the heap that heapUse measures.
std::size_t backupHeapBytes() { return 0; }

TextFile* openStandardInput() {
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? nullptr : wrapDescriptor(fd, false);
}

bool syncTextFile(TextFile* file) {
    if (file->text.writing && !flushTextBlock(file)) {
        return false;
    }
    return std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0;
}

bool closeTextFile(TextFile* file) {
    const bool flushed = !file->text.writing || flushTextBlock(file);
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

// ---- The backup ----

namespace {

// Narrows a new or emptied backup to what the file it copies allows: the same
// permission bits at most, and the group's only where the backup keeps the file's group
// (which a user may give it when they belong to that group).
bool limitBackup(int fd, const struct stat& original) {
    mode_t mode = original.st_mode & 0777;
    struct stat made {};
    if (fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0 || fstat(fd, &made) != 0 ||
        made.st_gid != original.st_gid) {
        mode &= ~static_cast<mode_t>(070);
    }
    return fchmod(fd, mode) == 0;
}

// Takes the lock that keeps the backup at path, open as fd, this run's: false, fd
// closed, when another pelnocfg holds it (errno TEXT_HELD_BY_ANOTHER) or the path
// names another file by now (errno ENOENT, to look again).
bool holdBackup(const char* path, int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? TEXT_HELD_BY_ANOTHER : errno;
        close(fd);
        errno = error;
        return false;
    }
    // The holder may have removed the file between our open and our lock.
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0 || lstat(path, &named) != 0 || !sameFile(opened, named)) {
        close(fd);
        errno = ENOENT;
        return false;
    }
    return true;
}

// Whether another pelnocfg holds the backup at path, which we may not write: looked at
// through a descriptor for reading, where we may read it.
bool heldByAnother(const char* path) {
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

// A backup of our own from an earlier run is emptied and used again; one that is
// another user's, or that we may not write, is removed and a new one made in its place.
// What is not a regular file is refused as opening it says (EISDIR, ELOOP, ENXIO), and
// the file read itself is refused before anything is changed; so is the backup another
// pelnocfg holds (TEXT_HELD_BY_ANOTHER). The descriptor answered holds the backup's lock.
int createBackup(const char* path, const struct stat& original) {
    constexpr int ATTEMPTS = 3;  // the name may change meanwhile
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (!holdBackup(path, fd)) {
                if (errno == ENOENT) {
                    continue;
                }
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
        fd = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat found {};
        if (fd < 0) {
            if (errno == ENOENT) {
                continue;
            }
            if (errno != EACCES || lstat(path, &found) != 0) {
                return -1;
            }
        } else if (fstat(fd, &found) != 0) {
            closeKeepingErrno(fd);
            return -1;
        }
        if (sameFile(found, original)) {
            closeKeepingErrno(fd);
            errno = EBUSY;  // the backup would be the file being read
            return -1;
        }
        if (!S_ISREG(found.st_mode)) {
            closeKeepingErrno(fd);
            errno = notRegularError(found.st_mode);
            return -1;
        }
        if (fd < 0 && heldByAnother(path)) {
            errno = TEXT_HELD_BY_ANOTHER;
            return -1;
        }
        if (fd >= 0 && !holdBackup(path, fd)) {
            if (errno == ENOENT) {
                continue;
            }
            return -1;
        }
        if (fd < 0 || found.st_uid != geteuid()) {
            closeKeepingErrno(fd);
            if (unlink(path) != 0) {
                return -1;
            }
            continue;
        }
        // A second name for another file (a planted hard link) is not written through.
        if (found.st_nlink > 1) {
            close(fd);
            errno = EMLINK;
            return -1;
        }
        if (ftruncate(fd, 0) != 0) {
            closeKeepingErrno(fd);
            return -1;
        }
        clearNonBlocking(fd);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

const char* fullFileName(const char* path) {
    static std::string full;
    if (path[0] == '/') {
        full = path;
        return full.c_str();
    }
    char directory[PATH_MAX];
    if (getcwd(directory, sizeof directory) == nullptr) {
        return path;
    }
    full = directory;
    if (full != "/") {
        full += '/';
    }
    full += path;
    return full.c_str();
}

TextFile* openBackupFile(const char* path, const TextFile* source, const char* /*sourcePath*/) {
    struct stat original {};
    if (fstat(fileno(source->stream), &original) != 0) {
        return nullptr;
    }
    const int fd = createBackup(path, original);
    if (fd < 0) {
        if (errno == TEXT_HELD_BY_ANOTHER) {
            consolePrint("\r\n\r\nError: ");
            consoleWriteGlyphs(fullFileName(path));
            consolePrint(" is in use by another pelnocfg.\r\nStart pelnocfg from another directory.\r\n");
            errno = TEXT_HELD_BY_ANOTHER;
        }
        return nullptr;
    }
    // The lock is held through a descriptor of its own, beyond the backup's close.
    const int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0 || !limitBackup(fd, original)) {
        closeKeepingErrno(held);
        closeKeepingErrno(fd);
        return nullptr;
    }
    RunLock& lock = runLock();
    if (lock.backup >= 0) {
        close(lock.backup);
    }
    lock.backup = held;
    return wrapDescriptor(fd, true);
}
