// Full DOS names without DOS's help; see dosname.h.
#include "platform/dos/dosname.h"

#include <cstddef>

namespace {

constexpr std::size_t NAME_MOST = 8;
constexpr std::size_t EXTENSION_MOST = 3;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The full name as it is put together: the bytes in out so far.
struct Building {
    char* out;
    std::size_t bytes;
    std::size_t length;

    bool put(char c) {
        if (length + 1 >= bytes) {
            return false;
        }
        out[length++] = c;
        out[length] = '\0';
        return true;
    }
};

// Adds the part from..to (one name between separators) to the name built: "." is
// nothing, ".." drops the last part, any other part goes in after a backslash, in
// capitals, its name and extension cut to 8 and 3 characters as DOS cuts them.
bool addPart(Building& name, const char* from, const char* to) {
    const auto length = static_cast<std::size_t>(to - from);
    if (length == 0 || (length == 1 && from[0] == '.')) {
        return true;
    }
    if (length == 2 && from[0] == '.' && from[1] == '.') {
        if (name.length <= 3) {
            return false;  // above the root
        }
        while (name.out[name.length - 1] != '\\') {
            --name.length;
        }
        if (name.length > 3) {
            --name.length;
        }
        name.out[name.length] = '\0';
        return true;
    }
    if (name.length > 3 && !name.put('\\')) {
        return false;
    }
    std::size_t inName = 0;
    std::size_t inExtension = 0;
    bool extension = false;
    for (const char* p = from; p != to; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return false;
        }
        if (*p == '.') {
            if (extension || inName == 0) {
                return false;
            }
            extension = true;
            continue;
        }
        std::size_t& count = extension ? inExtension : inName;
        const std::size_t most = extension ? EXTENSION_MOST : NAME_MOST;
        if (count == most) {
            continue;
        }
        if (count == 0 && extension && !name.put('.')) {
            return false;
        }
        ++count;
        if (!name.put(upper(*p))) {
            return false;
        }
    }
    return true;
}

bool addParts(Building& name, const char* path) {
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == '\0' || isSeparator(*p)) {
            if (!addPart(name, part, p)) {
                return false;
            }
            if (*p == '\0') {
                return true;
            }
            part = p + 1;
        }
    }
}

const char* pastDrive(const char* path) { return path[0] != '\0' && path[1] == ':' ? path + 2 : path; }

}  // namespace

char driveOfPath(const char* path, char currentDrive) {
    return path[0] != '\0' && path[1] == ':' ? upper(path[0]) : upper(currentDrive);
}

bool pathFromRoot(const char* path) { return isSeparator(*pastDrive(path)); }

bool fullDosName(const char* path, char drive, const char* directory, char* out, std::size_t outBytes) {
    if (outBytes < 4 || drive < 'A' || drive > 'Z') {
        return false;
    }
    Building name{out, outBytes, 0};
    name.put(drive);
    name.put(':');
    name.put('\\');
    const char* rest = pastDrive(path);
    if (*rest == '\0') {
        return false;
    }
    if (!isSeparator(*rest) && !addParts(name, directory)) {
        return false;
    }
    // The name itself must be a file's: one that ends at a directory cannot be told.
    const char* last = rest;
    for (const char* p = rest; *p != '\0'; ++p) {
        last = p;
    }
    return !isSeparator(*last) && addParts(name, rest) && name.length > 3;
}
