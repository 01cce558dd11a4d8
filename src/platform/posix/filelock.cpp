#include "platform/posix/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/filereplace.h"
#include "platform/posix/textfilerecord.h"
#include "platform/textfile.h"

namespace {

RunLock theLock;

}  // namespace

RunLock& runLock() { return theLock; }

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
        close(fd);
        return FILE_LOCK_BUSY;
    }
    // Another editor may have replaced the file between our open and our lock: then the
    // lock sits on a file that nobody will read again.
    Place place;
    const bool placed = resolvePlace(path, place);
    struct stat named {};
    const bool moved = placed ? !standingAt(place, named) || !sameFile(opened, named)
                              : stat(path, &named) != 0 || !sameFile(opened, named);
    // The directory is locked as well: a file that another program puts in place by
    // renaming it over this one is a new file, unlocked, but it stands in a locked
    // directory, so a second editor still keeps out.
    const bool busy = !moved && placed && flock(place.directory, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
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
        noteRead(place, opened);
        lock.edited = place;
        if (locked) {
            removeLeftovers(lock.edited);
        }
    }
    return FILE_LOCK_TAKEN;
}
