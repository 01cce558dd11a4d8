#include "platform/posix/fileplace.h"

#include <fcntl.h>
#include <unistd.h>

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

// The same file (or link), of the same size, not modified since.
bool unchanged(const struct stat& now, const struct stat& before) {
    return sameFile(now, before) && (now.st_mode & S_IFMT) == (before.st_mode & S_IFMT) &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}
