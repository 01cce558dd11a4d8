#include "platform/posix/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/posix/filereplace.h"
#include "platform/posix/textfilerecord.h"
#include "platform/textfile.h"

// One editor per file. The lock itself is flock(2) on the file, which keeps every other
// pelnocfg out. Beside it a pelnocfg holds record locks (fcntl(2), of the open file)
// that no other program takes, which tell a pelnocfg's lock from another program's:
// one on a byte of the file far past any end a file has, and one on a byte of the
// directory that the file's name chooses, which keeps a second pelnocfg out also after
// another program renamed a new file over the one locked. Nothing of the directory is
// locked against anyone else: any user who may open it could hold that lock.

namespace {

RunLock theLock;

// The byte of the file, and the run of bytes of the directory, that the marks lock.
constexpr off_t FILE_MARK = static_cast<off_t>(0x7000000000000000);
constexpr off_t DIRECTORY_MARKS = static_cast<off_t>(0x6000000000000000);

// The byte of the directory that marks a file of this name (FNV-1a of the name).
off_t directoryMark(const std::string& name) {
    uint32_t hash = 2166136261U;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return DIRECTORY_MARKS + static_cast<off_t>(hash);
}

// Puts a mark on the byte at of the open file fd: a read lock where it was opened for
// reading (a directory, the file read), a write lock where for writing only. A file
// system without record locks takes none, and the run goes on without.
void putMark(int fd, off_t at) {
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    struct flock mark {};
    mark.l_type = access == O_WRONLY ? F_WRLCK : F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = at;
    mark.l_len = 1;
    const int savedErrno = errno;
    fcntl(fd, F_OFD_SETLK, &mark);
    errno = savedErrno;
}

// Whether another open file (another pelnocfg's) holds a mark on the byte at.
bool marked(int fd, off_t at) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = at;
    probe.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A file whose flock another holds: a pelnocfg's when it carries the mark. A pelnocfg
// puts its mark just after it took the lock, so an unmarked file is looked at again
// for a moment before the lock is called another program's.
FileLock heldBy(int fd) {
    constexpr int LOOKS = 5;
    for (int look = 0; look < LOOKS; ++look) {
        if (marked(fd, FILE_MARK)) {
            return FILE_LOCK_BUSY;
        }
        const struct timespec pause { 0, 10000000 };  // 10 ms
        nanosleep(&pause, nullptr);
    }
    return FILE_LOCK_FOREIGN;
}

}  // namespace

RunLock& runLock() { return theLock; }

void markLockedFile(int fd) { putMark(fd, FILE_MARK); }

void releaseFileLock() {
    RunLock& lock = runLock();
    if (lock.held >= 0) {
        close(lock.held);
        lock.held = -1;
    }
    if (lock.edited.directory >= 0) {
        close(lock.edited.directory);
    }
    lock.edited = Place{};
    if (lock.backup >= 0) {
        close(lock.backup);
        lock.backup = -1;
    }
}

FileLock lockTextFile(TextFile* file, const char* path) {
    releaseFileLock();
    RunLock& lock = runLock();
    // A descriptor of its own, so that the lock outlives the reading of the file.
    const int fd = fcntl(fileno(file->stream), F_DUPFD_CLOEXEC, 0);
    struct stat opened {};
    if (fd < 0 || fstat(fd, &opened) != 0) {
        closeKeepingErrno(fd);
        return FILE_LOCK_TAKEN;
    }
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno == EWOULDBLOCK) {
        const FileLock holder = heldBy(fd);
        close(fd);
        return holder;
    }
    if (locked) {
        markLockedFile(fd);
    }
    // Another editor may have replaced the file between our open and our lock: then the
    // lock sits on a file that nobody will read again.
    Place place;
    const bool placed = resolvePlace(path, place);
    struct stat named {};
    const bool moved = placed ? !standingAt(place, named) || !sameFile(opened, named)
                              : stat(path, &named) != 0 || !sameFile(opened, named);
    // A file that another program put in place by renaming it over the one another
    // pelnocfg locked is a new file, unlocked; the directory's mark for its name still
    // keeps a second editor out.
    const bool busy = !moved && placed && marked(place.directory, directoryMark(place.name));
    if (moved || busy) {
        closeKeepingErrno(place.directory);
        close(fd);
        return moved ? FILE_LOCK_MOVED : FILE_LOCK_BUSY;
    }
    if (locked) {
        lock.held = fd;
    } else {
        close(fd);
    }
    if (placed) {
        if (locked) {
            putMark(place.directory, directoryMark(place.name));
        }
        noteRead(place, opened);
        lock.edited = place;
        if (locked) {
            removeLeftovers(lock.edited);
        }
    }
    return FILE_LOCK_TAKEN;
}
