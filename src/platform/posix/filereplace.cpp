#include "platform/posix/filereplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/common/textblock.h"
#include "platform/posix/filelock.h"
#include "platform/posix/textfilerecord.h"
#include "platform/textfile.h"

namespace {

constexpr const char* NEW_FILE_MARK = ".pelnocfg-";
constexpr const char* NEW_FILE_END = ".new";

// The name a save of name gives its new file: hidden, naming the program and the
// process, so that no user's own file is ever taken for one.
std::string newFileName(const std::string& name, pid_t process) {
    return "." + name + NEW_FILE_MARK + std::to_string(static_cast<long>(process)) + NEW_FILE_END;
}

// The process whose save of name a directory entry is the new file of, or 0 when the
// entry is no such name.
pid_t newFileProcess(const char* entry, const std::string& name) {
    const std::size_t markLength = std::strlen(NEW_FILE_MARK);
    if (entry[0] != '.' || std::strncmp(entry + 1, name.c_str(), name.size()) != 0 ||
        std::strncmp(entry + 1 + name.size(), NEW_FILE_MARK, markLength) != 0) {
        return 0;
    }
    const char* digits = entry + 1 + name.size() + markLength;
    long process = 0;
    const char* p = digits;
    for (; *p >= '0' && *p <= '9' && p - digits < 10; ++p) {
        process = process * 10 + (*p - '0');
    }
    const bool canonical = p > digits && (*digits != '0' || p == digits + 1);
    const bool inRange = process > 0 && process == static_cast<long>(static_cast<pid_t>(process));
    return canonical && inRange && std::strcmp(p, NEW_FILE_END) == 0 ? static_cast<pid_t>(process) : 0;
}

// Whether the process is gone: a process that exists, be it another user's, is left alone.
bool processGone(pid_t process) { return kill(process, 0) != 0 && errno == ESRCH; }

}  // namespace

// The new files that saves of this file left when they were killed: names of exactly
// the form a save gives, whose process is gone. Only our own regular files go; a link
// of that name is not followed, nor removed.
void removeLeftovers(const Place& place) {
    const int savedErrno = errno;
    const int listing = openat(place.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        closeKeepingErrno(listing);
        errno = savedErrno;
        return;
    }
    const uid_t user = geteuid();
    while (const dirent* entry = readdir(entries)) {
        struct stat info {};
        const pid_t process = newFileProcess(entry->d_name, place.name);
        if (process != 0 && process != getpid() && processGone(process) &&
            fstatat(place.directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == user) {
            unlinkat(place.directory, entry->d_name, 0);
        }
    }
    closedir(entries);
    errno = savedErrno;
}

namespace {

// Read-only as DOS means it: the owner's write permission is off, or the user who runs
// the program may not write the file. (Root may write anything, so for root only the
// bit counts.) errno says why.
bool isReadOnly(const Place& place, const struct stat& info) {
    if ((info.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return true;
    }
    return geteuid() != 0 && faccessat(place.directory, place.name.c_str(), W_OK, AT_EACCESS) != 0;
}

// A name beside the old file that no other run uses, as it names this process.
// Created exclusively, so nothing that stands there already (a planted link) is ever
// written through; a regular file of ours under it is left from an earlier run that had
// this process id, and goes.
int createBeside(const Place& place, std::string& name) {
    name = newFileName(place.name, getpid());
    constexpr int ATTEMPTS = 2;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int fd = openat(place.directory, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
        struct stat left {};
        if (fstatat(place.directory, name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(left.st_mode) ||
            left.st_uid != geteuid() || unlinkat(place.directory, name.c_str(), 0) != 0) {
            errno = EEXIST;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Gives the new file what the old one had: owner and group first (changing them may
// clear the set-id bits), then the permission bits. Root gives both; any other user
// keeps the group where they belong to it, and the file stays in theirs where not.
bool copyAttributes(int fd, const struct stat& info) {
    if (geteuid() == 0) {
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
            return false;
        }
    } else if (fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0 && errno != EPERM) {
        return false;
    }
    return fchmod(fd, info.st_mode & 07777) == 0;
}

// Opens the old file itself to be written over, from its start: the file that stands
// at the place and was found there, still a regular one.
int openInPlace(const Place& place, const struct stat& standing) {
    const int fd =
        openat(place.directory, place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || fstat(fd, &opened) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(opened.st_mode) || !unchanged(opened, standing)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    clearNonBlocking(fd);
    return fd;
}

// Whether a new file would lose the old one's owner: only root gives a file to another.
bool ownerWouldChange(const struct stat& standing) {
    return S_ISREG(standing.st_mode) && geteuid() != 0 && standing.st_uid != geteuid();
}

// Ends a replacement that failed: the new file goes, errno stays.
void dropReplacement(Replacement* replacement) {
    const int savedErrno = errno;
    if (!replacement->temporary.empty()) {
        unlinkat(replacement->place.directory, replacement->temporary.c_str(), 0);
    }
    closeKeepingErrno(replacement->place.directory);
    delete replacement;
    errno = savedErrno;
}

// The place a save of path goes to, with the file whose attributes the new file takes:
// where the edited file was read, when it was read from path; otherwise (nothing was
// read from it in this run) the place path names now.
bool placeOfSave(const char* path, Replacement& replacement, struct stat& attributes) {
    const RunLock& lock = runLock();
    if (lock.edited.directory >= 0 && lock.edited.path == path) {
        replacement.place = lock.edited;
        replacement.place.directory = fcntl(lock.edited.directory, F_DUPFD_CLOEXEC, 0);
        replacement.editedPlace = true;
        attributes = lock.edited.read;
        if (lock.held >= 0) {
            fstat(lock.held, &attributes);  // as they are now
        }
        return replacement.place.directory >= 0;
    }
    replacement.editedPlace = false;
    if (!resolvePlace(path, replacement.place) || !standingAt(replacement.place, replacement.place.read)) {
        return false;
    }
    attributes = replacement.place.read;
    return true;
}

}  // namespace

TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    *failure = REPLACE_REFUSED;
    auto* replacement = new (std::nothrow) Replacement;
    if (replacement == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    struct stat attributes {};
    const bool found = placeOfSave(path, *replacement, attributes);
    if (!found && replacement->place.directory < 0 && !replacement->place.name.empty()) {
        *failure = REPLACE_NOT_CREATED;  // the file is there, its directory cannot be opened
    }
    struct stat standing {};
    if (!found || !standingAt(replacement->place, standing)) {
        dropReplacement(replacement);
        return nullptr;
    }
    if (!unchanged(standing, replacement->place.read)) {
        errno = ESTALE;
        dropReplacement(replacement);
        return nullptr;
    }
    // A link that the user agreed to overwrite is replaced; a file must be writable.
    if (S_ISREG(standing.st_mode) ? isReadOnly(replacement->place, standing) : !S_ISLNK(standing.st_mode)) {
        if (!S_ISREG(standing.st_mode)) {
            errno = notRegularError(standing.st_mode);
        }
        dropReplacement(replacement);
        return nullptr;
    }
    *failure = REPLACE_NOT_CREATED;
    int fd = -1;
    if (ownerWouldChange(standing)) {
        // Another user's file stays theirs: the new text goes over it in place. The
        // backup, written out whole at the load, holds the old text until the save is done.
        fd = openInPlace(replacement->place, standing);
        replacement->inPlace = true;
    } else {
        std::string temporary;
        fd = createBeside(replacement->place, temporary);
        if (fd >= 0) {
            replacement->temporary = temporary;
            if (!copyAttributes(fd, attributes)) {
                closeKeepingErrno(fd);
                fd = -1;
            }
        }
    }
    if (fd < 0) {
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

namespace {

// Ends a save written over the old file: cut to the new text's length and made durable.
bool commitInPlace(TextFile* file, Replacement* replacement, ReplaceFailure* failure) {
    const int fd = fileno(file->stream);
    bool written = flushTextBlock(file) && std::fflush(file->stream) == 0;
    const off_t length = written ? lseek(fd, 0, SEEK_CUR) : -1;
    written = length >= 0 && ftruncate(fd, length) == 0 && fsync(fd) == 0;
    int failureErrno = errno;
    struct stat made {};
    if (written && fstat(fd, &made) != 0) {
        written = false;
        failureErrno = errno;
    }
    if (std::fclose(file->stream) != 0 && written) {
        written = false;
        failureErrno = errno;
    }
    delete file;
    if (!written) {
        *failure = REPLACE_WRITE_FAILED;
        errno = failureErrno;
        dropReplacement(replacement);
        return false;
    }
    if (replacement->editedPlace) {
        noteRead(runLock().edited, made);  // the file read, with the text this run wrote
    }
    close(replacement->place.directory);
    delete replacement;
    return true;
}

}  // namespace

bool commitReplacement(TextFile* file, ReplaceFailure* failure) {
    RunLock& lock = runLock();
    Replacement* replacement = file->replacement;
    file->replacement = nullptr;
    if (replacement->inPlace) {
        return commitInPlace(file, replacement, failure);
    }
    const int fd = fileno(file->stream);
    bool written = flushTextBlock(file) && std::fflush(file->stream) == 0 && fsync(fd) == 0;
    int failureErrno = errno;
    struct stat made {};
    if (written && fstat(fd, &made) != 0) {
        written = false;
        failureErrno = errno;
    }
    // The lock goes over to the new file before it takes the old one's place, so that
    // no other editor can start on it in between.
    int newLock = -1;
    if (written && lock.held >= 0) {
        newLock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (newLock >= 0 && flock(newLock, LOCK_EX | LOCK_NB) != 0) {
            close(newLock);
            newLock = -1;
        }
        if (newLock >= 0) {
            markLockedFile(newLock);
        }
    }
    if (std::fclose(file->stream) != 0 && written) {
        written = false;
        failureErrno = errno;
    }
    delete file;
    bool placed = written;
    const Place& place = replacement->place;
    struct stat standing {};
    if (!written) {
        *failure = REPLACE_WRITE_FAILED;
    } else if (!standingAt(place, standing) || !unchanged(standing, place.read)) {
        // Another program changed or replaced the old file while the new one was
        // written: its text is not overwritten unasked.
        *failure = REPLACE_NOT_PLACED;
        placed = false;
        failureErrno = errno == ENOENT ? ENOENT : ESTALE;
    } else if (renameat(place.directory, replacement->temporary.c_str(), place.directory, place.name.c_str()) != 0) {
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
        close(lock.held);
        lock.held = newLock;
    }
    if (replacement->editedPlace) {
        // The file in place now is the one this run wrote, as the rename left it (a
        // rename sets the change time of what it moves).
        struct stat placedNow {};
        if (standingAt(place, placedNow) && sameFile(placedNow, made)) {
            made = placedNow;
        }
        noteRead(lock.edited, made);
    }
    // The rename itself is made durable with the directory. A file system that cannot
    // sync a directory says EINVAL; it has nothing more to write.
    bool durable = true;
    if (fsync(place.directory) != 0 && errno != EINVAL) {
        *failure = REPLACE_WRITE_FAILED;
        durable = false;
        failureErrno = errno;
    }
    close(place.directory);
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
