#include "platform/posix/fileplace.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstdlib>

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void closeKeepingErrno(int fd) {
    if (fd >= 0) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
    }
}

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

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// statfs's f_type of the FAT file systems (vfat and msdos), as linux/magic.h has it.
constexpr long FAT_FILE_SYSTEM = 0x4d44;

}  // namespace

bool unchanged(const struct stat& now, const struct stat& before) {
    return sameFile(now, before) && (now.st_mode & S_IFMT) == (before.st_mode & S_IFMT) &&
           now.st_size == before.st_size && sameTime(now.st_mtim, before.st_mtim) &&
           sameTime(now.st_ctim, before.st_ctim);
}

bool stampsCanMissAChange(long fileSystem, const struct timespec& modified, const struct timespec& looked) {
    constexpr time_t STEP_AND_SLACK = 3;  // FAT's 2-second step, and a second for the clocks
    return fileSystem == FAT_FILE_SYSTEM && looked.tv_sec < modified.tv_sec + STEP_AND_SLACK;
}

void noteRead(Place& place, const struct stat& read) {
    place.read = read;
    struct statfs system {};
    struct timespec now {};
    place.stampsBlind = place.directory >= 0 && fstatfs(place.directory, &system) == 0 &&
                        clock_gettime(CLOCK_REALTIME, &now) == 0 &&
                        stampsCanMissAChange(static_cast<long>(system.f_type), read.st_mtim, now);
}
