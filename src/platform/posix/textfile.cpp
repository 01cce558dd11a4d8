#include "platform/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/common/blockwritehook.h"
#include "platform/common/textblock.h"

namespace {

// The place of a file: the directory it stands in, open, and its name there.
struct Place {
    int directory = -1;
    std::string name;
    std::string path;     // the path it was found under
    struct stat read {};  // the file read there, or what the user agreed to overwrite
};

}  // namespace

// A new file that is to take the place of an old one.
struct Replacement {
    Place place;               // where it goes; its directory is a descriptor of our own
    std::string temporary;     // the new file's name in that directory
    bool editedPlace = false;  // the place is where the edited file was read
};

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    TextBlock text;
    Replacement* replacement;  // a new file that is to take another's place, or nullptr
    // Lines go through this block rather than through the stream one at a time, which
    // keeps a large file's lines cheap.
    char block[std::max(TEXT_READ_BLOCK, TEXT_WRITE_BLOCK)];
};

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
    startTextBlock(file->text, file->block, writing ? TEXT_WRITE_BLOCK : TEXT_READ_BLOCK, writing);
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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void closeKeepingErrno(int fd) {
    if (fd >= 0) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
    }
}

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

// A backup of our own from an earlier run is emptied and used again; one that is
// another user's, or that we may not write, is removed and a new one made in its place.
// What is not a regular file is refused as opening it says (EISDIR, ELOOP, ENXIO), and
// the file read itself is refused before anything is changed.
int createBackup(const char* path, const struct stat& original) {
    constexpr int ATTEMPTS = 3;  // the name may change meanwhile
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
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

TextFile* openBackupFile(const char* path, const TextFile* source, const char* /*sourcePath*/) {
    struct stat original {};
    if (fstat(fileno(source->stream), &original) != 0) {
        return nullptr;
    }
    const int fd = createBackup(path, original);
    if (fd < 0) {
        return nullptr;
    }
    if (!limitBackup(fd, original)) {
        closeKeepingErrno(fd);
        return nullptr;
    }
    return wrapDescriptor(fd, true);
}

// ---- Where the file being edited was read ----

namespace {

// The descriptor through which the editor's lock is held, or -1.
int heldLock = -1;
// Where the locked file was read; its directory is -1 when that is not known.
Place editedPlace;

// Resolves path, links and all, to a directory and a name in it. False with errno set
// when the path names nothing or its directory cannot be opened.
bool resolvePlace(const char* path, Place& place) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
        return false;
    }
    const std::string full = resolved;
    std::free(resolved);
    // realpath answers an absolute name: there is always a '/'.
    const std::size_t slash = full.rfind('/');
    place.name = full.substr(slash + 1);
    place.path = path;
    place.directory = open(slash == 0 ? "/" : full.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return place.directory >= 0;
}

// What stands at the place's name now, not followed if it is a link.
bool standingAt(const Place& place, struct stat& standing) {
    return fstatat(place.directory, place.name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
}

// The same file (or link), of the same size, not modified since.
bool unchanged(const struct stat& now, const struct stat& before) {
    return sameFile(now, before) && (now.st_mode & S_IFMT) == (before.st_mode & S_IFMT) &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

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

}  // namespace

// ---- Replacing a file as a whole ----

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
    if (editedPlace.directory >= 0 && editedPlace.path == path) {
        replacement.place = editedPlace;
        replacement.place.directory = fcntl(editedPlace.directory, F_DUPFD_CLOEXEC, 0);
        replacement.editedPlace = true;
        attributes = editedPlace.read;
        if (heldLock >= 0) {
            fstat(heldLock, &attributes);  // as they are now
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
        close(heldLock);
        heldLock = newLock;
    }
    if (replacement->editedPlace) {
        editedPlace.read = made;  // the file in place now is the one this run wrote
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

// ---- One editor per file ----

void releaseFileLock() {
    if (heldLock >= 0) {
        close(heldLock);
        heldLock = -1;
    }
    if (editedPlace.directory >= 0) {
        close(editedPlace.directory);
    }
    editedPlace = Place{};
}

FileLock lockTextFile(TextFile* file, const char* path) {
    releaseFileLock();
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
        heldLock = fd;
    } else {
        close(fd);
    }
    if (placed) {
        place.read = opened;
        editedPlace = place;
        if (locked) {
            removeLeftovers(editedPlace);
        }
    }
    return FILE_LOCK_TAKEN;
}

// ---- The file being edited ----

bool editedFileChanged() {
    struct stat standing {};
    return editedPlace.directory >= 0 && standingAt(editedPlace, standing) && !unchanged(standing, editedPlace.read);
}

void acceptEditedFileChange() {
    struct stat standing {};
    if (editedPlace.directory >= 0 && standingAt(editedPlace, standing)) {
        editedPlace.read = standing;
    }
}
