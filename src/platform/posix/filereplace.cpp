#include "platform/posix/filereplace.h"

#include <dirent.h>
#include <fcntl.h>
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

// Whether a directory entry is a name a save gives its new file beside name: name, ".",
// a process id (and "-" and a count, when that name was taken), ".new".
bool isLeftoverName(const char* entry, const std::string& name) {
    if (std::strncmp(entry, name.c_str(), name.size()) != 0 || entry[name.size()] != '.') {
        return false;
    }
    const char* p = entry + name.size() + 1;
    const auto digits = [&p] {
        const char* start = p;
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
        return p > start;
    };
    if (!digits()) {
        return false;
    }
    if (*p == '-') {
        ++p;
        if (!digits()) {
            return false;
        }
    }
    return std::strcmp(p, ".new") == 0;
}

}  // namespace

// The new files that saves of this file left when they were killed: while we hold the
// lock no other save of it runs, so every one is stale. Only our own regular files go;
// a link of that name is not followed, nor removed.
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
        if (isLeftoverName(entry->d_name, place.name) &&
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

// A name beside the old file that no other run uses: the process id, and a count should
// a file of that name be left from an earlier run. Created exclusively, so nothing that
// stands there already (a file, a planted link) is ever written through.
int createBeside(const Place& place, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = place.name + "." + std::to_string(static_cast<long>(getpid()));
        if (attempt > 0) {
            name += "-" + std::to_string(attempt);
        }
        name += ".new";
        const int fd = openat(place.directory, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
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
    std::string temporary;
    const int fd = createBeside(replacement->place, temporary);
    if (fd < 0) {
        dropReplacement(replacement);
        return nullptr;
    }
    replacement->temporary = temporary;
    if (!copyAttributes(fd, attributes)) {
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
    RunLock& lock = runLock();
    Replacement* replacement = file->replacement;
    file->replacement = nullptr;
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
        lock.edited.read = made;  // the file in place now is the one this run wrote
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
