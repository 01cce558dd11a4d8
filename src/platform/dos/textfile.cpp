// Text files through DOS handles (interrupt 21h), in the text mode of every build: "\n"
// is written as CR LF, reading drops every CR and ends at the first 0x1A. A file opened
// for writing is written under a name of its own in the same directory and takes its
// real name only when it is closed complete, so an interrupted write never leaves half a
// file under that name.
#include "platform/textfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/dos/bios.h"
#include "platform/dos/doserror.h"

namespace {

constexpr uint16_t BLOCK_BYTES = 2048;
constexpr std::size_t PATH_BYTES = 128;
constexpr char END_OF_FILE_MARK = 0x1A;
constexpr char WRITING_NAME[] = "PELNOCFG.$$$";
constexpr int DOS_FILE_NOT_FOUND = 0x02;
constexpr int DOS_ACCESS_DENIED = 0x05;
constexpr int DOS_INVALID_FUNCTION = 0x01;
constexpr uint16_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint16_t ATTRIBUTE_DIRECTORY = 0x10;

bool failed(DosRegisters& r) {
    if (r.carry) {
        errno = r.ax;
        return true;
    }
    return false;
}

// The file's attributes (43h, get). False with errno set when there is no such file.
bool attributesOf(const char* path, uint16_t* attributes) {
    DosRegisters r{0x4300, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)), 0, false};
    callDos(r);
    if (failed(r)) {
        return false;
    }
    *attributes = r.cx;
    return true;
}

bool deletePath(const char* path) {
    DosRegisters r{0x4100, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)), 0, false};
    callDos(r);
    return !failed(r);
}

// The name a file is written under: its directory, then WRITING_NAME.
bool writingPath(const char* path, char* out) {
    std::size_t directory = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            directory = i + 1;
        }
    }
    if (directory + sizeof WRITING_NAME > PATH_BYTES) {
        return false;
    }
    std::memcpy(out, path, directory);
    std::memcpy(out + directory, WRITING_NAME, sizeof WRITING_NAME);
    return true;
}

}  // namespace

struct TextFile {
    uint16_t handle;
    bool writing;
    bool ended;   // a 0x1A byte was read: the file ends there
    bool failed;  // a read or a write failed
    // Reading: the bytes from next to filled are not handed out yet. Writing: the first
    // filled bytes wait to be written.
    uint16_t next;
    uint16_t filled;
    char path[PATH_BYTES];     // the name the file has in the end
    char written[PATH_BYTES];  // the name it is written under
    char block[BLOCK_BYTES];
};

namespace {

bool flushBlock(TextFile* file) {
    if (file->filled == 0) {
        return !file->failed;
    }
    DosRegisters r{0x4000, file->handle, file->filled, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(file->block)),
                   0,      false};
    callDos(r);
    const uint16_t wanted = file->filled;
    file->filled = 0;
    if (failed(r)) {
        file->failed = true;
    } else if (r.ax != wanted) {
        errno = DOS_ERROR_DISK_FULL;
        file->failed = true;
    }
    return !file->failed;
}

// The text up to each "\n" goes into the block as one copy, then CR LF; the block is
// written out whenever it has no room for a character and a line end.
bool putTranslated(TextFile* file, const char* text, std::size_t length) {
    while (length > 0) {
        if (file->filled + 2 > BLOCK_BYTES && !flushBlock(file)) {
            return false;
        }
        // Room for the run, and for CR LF in place of a line feed that ends it.
        const std::size_t most = BLOCK_BYTES - 1u - file->filled;
        const std::size_t span = length < most ? length : most;
        const auto* lineFeed = static_cast<const char*>(std::memchr(text, '\n', span));
        const std::size_t run = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - text) : span;
        std::memcpy(file->block + file->filled, text, run);
        file->filled = static_cast<uint16_t>(file->filled + run);
        std::size_t taken = run;
        if (lineFeed != nullptr) {
            file->block[file->filled++] = '\r';
            file->block[file->filled++] = '\n';
            ++taken;
        }
        text += taken;
        length -= taken;
    }
    return !file->failed;
}

bool refillBlock(TextFile* file) {
    DosRegisters r{0x3F00, file->handle, BLOCK_BYTES, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(file->block)),
                   0,      false};
    callDos(r);
    file->next = 0;
    file->filled = 0;
    if (failed(r)) {
        file->failed = true;
        return false;
    }
    file->filled = r.ax;
    return file->filled != 0;
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode, bool* notRegular) {
    const bool writing = mode[0] == 'w';
    if (notRegular != nullptr) {
        *notRegular = false;
    }
    if (std::strlen(path) >= PATH_BYTES) {
        errno = 0x03;  // path not found
        return nullptr;
    }
    auto* file = new (std::nothrow) TextFile;
    if (file == nullptr) {
        errno = DOS_ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    std::strcpy(file->path, path);
    const char* opened = path;
    if (writing) {
        if (!writingPath(path, file->written)) {
            delete file;
            errno = 0x03;
            return nullptr;
        }
        opened = file->written;
    }
    // Create (3Ch, no attributes) or open for reading (3D00h).
    DosRegisters r{static_cast<uint16_t>(writing ? 0x3C00 : 0x3D00),           0, 0,
                   static_cast<uint16_t>(reinterpret_cast<uintptr_t>(opened)), 0, false};
    callDos(r);
    if (failed(r)) {
        delete file;
        return nullptr;
    }
    file->handle = r.ax;
    file->writing = writing;
    file->ended = false;
    file->failed = false;
    file->next = 0;
    file->filled = 0;
    return file;
}

// Line feed, carriage return and the end mark are the bytes a read stops at; all of
// them are below 0x1B, so one comparison passes over every other byte.
constexpr unsigned char LOWEST_ORDINARY_BYTE = 0x1B;

int readTextChars(TextFile* file, char* buffer, int size) {
    if (size < 2) {
        return 0;
    }
    char* out = buffer;
    char* const full = buffer + size - 1;
    bool lineEnded = false;
    while (!lineEnded && !file->ended && out < full) {
        if (file->next == file->filled && !refillBlock(file)) {
            break;
        }
        // At most one character is stored for each byte read, so the bytes read this
        // time are bounded by the room left as well as by the block.
        const char* p = file->block + file->next;
        const std::size_t left = static_cast<std::size_t>(file->filled - file->next);
        const auto room = static_cast<std::size_t>(full - out);
        const char* const stop = p + (left < room ? left : room);
        for (; p < stop; ++p) {
            const char c = *p;
            if (static_cast<unsigned char>(c) >= LOWEST_ORDINARY_BYTE) {
                *out++ = c;
            } else if (c == END_OF_FILE_MARK) {
                file->ended = true;
                ++p;
                break;
            } else if (c != '\r') {
                *out++ = c;
                if (c == '\n') {
                    lineEnded = true;
                    ++p;
                    break;
                }
            }
        }
        file->next = static_cast<uint16_t>(p - file->block);
    }
    *out = '\0';
    return static_cast<int>(out - buffer);
}

bool writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

bool writeTextChars(TextFile* file, const char* text, std::size_t length) { return putTranslated(file, text, length); }

bool printText(TextFile* file, const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool written = false;
    if (static_cast<std::size_t>(length) < sizeof small) {
        written = putTranslated(file, small, static_cast<std::size_t>(length));
    } else {
        const std::unique_ptr<char[]> large(new (std::nothrow) char[static_cast<std::size_t>(length) + 1]);
        if (large) {
            std::vsnprintf(large.get(), static_cast<std::size_t>(length) + 1, format, again);
            written = putTranslated(file, large.get(), static_cast<std::size_t>(length));
        } else {
            errno = DOS_ERROR_NOT_ENOUGH_MEMORY;
            file->failed = true;
        }
    }
    va_end(again);
    return written;
}

bool textFileError(const TextFile* file) { return file->failed; }

bool syncTextFile(TextFile* file) {
    if (file->writing && !flushBlock(file)) {
        return false;
    }
    // Commit file (68h); a DOS that does not know it writes through anyway.
    DosRegisters r{0x6800, file->handle, 0, 0, 0, false};
    callDos(r);
    if (r.carry && r.ax != DOS_INVALID_FUNCTION) {
        errno = r.ax;
        return false;
    }
    return true;
}

namespace {

// Writes out what is buffered and closes; a file written under its own name then takes
// its real one. True when done; false with *failure (REPLACE_WRITE_FAILED or
// REPLACE_NOT_PLACED) and errno saying why. A written file that does not take its name
// is deleted.
bool finishFile(TextFile* file, ReplaceFailure* failure) {
    bool ok = !file->writing || flushBlock(file);
    int savedErrno = errno;
    DosRegisters close{0x3E00, file->handle, 0, 0, 0, false};
    callDos(close);
    if (ok && failed(close)) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        *failure = REPLACE_WRITE_FAILED;
    }
    if (file->writing) {
        if (ok) {
            // The finished file takes its name: the old one goes first (56h will not
            // replace a file), then the rename.
            if (!deletePath(file->path) && errno != DOS_FILE_NOT_FOUND) {
                *failure = REPLACE_NOT_PLACED;
                ok = false;
            } else {
                DosRegisters rename{0x5600,
                                    0,
                                    0,
                                    static_cast<uint16_t>(reinterpret_cast<uintptr_t>(file->written)),
                                    static_cast<uint16_t>(reinterpret_cast<uintptr_t>(file->path)),
                                    false};
                callDos(rename);
                if (failed(rename)) {
                    *failure = REPLACE_NOT_PLACED;
                    ok = false;
                }
            }
            savedErrno = errno;
        }
        if (!ok) {
            deletePath(file->written);
        }
    }
    delete file;
    errno = savedErrno;
    return ok;
}

}  // namespace

bool closeTextFile(TextFile* file) {
    ReplaceFailure failure = REPLACE_WRITE_FAILED;
    return finishFile(file, &failure);
}

bool deleteFile(const char* path) { return deletePath(path); }

// DOS has no way to replace a file in one step: the new file is written under a name of
// its own and takes the old one's name when it is complete (the old one is deleted
// just before), so pelno.ini is never half written.
TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    uint16_t attributes = 0;
    if (!attributesOf(path, &attributes)) {
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    // DOS itself refuses to delete a read-only file.
    if ((attributes & (ATTRIBUTE_READ_ONLY | ATTRIBUTE_DIRECTORY)) != 0) {
        errno = DOS_ACCESS_DENIED;
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    TextFile* file = openTextFile(path, "w");
    if (file == nullptr) {
        *failure = REPLACE_NOT_CREATED;
    }
    return file;
}

bool commitReplacement(TextFile* file, ReplaceFailure* failure) {
    if (!syncTextFile(file)) {
        discardReplacement(file);
        *failure = REPLACE_WRITE_FAILED;
        return false;
    }
    return finishFile(file, failure);
}

void discardReplacement(TextFile* file) {
    const int savedErrno = errno;
    DosRegisters close{0x3E00, file->handle, 0, 0, 0, false};
    callDos(close);
    deletePath(file->written);
    delete file;
    errno = savedErrno;
}

// One program at a time runs on DOS: nobody else can be editing the file.
FileLock lockTextFile(TextFile* /*file*/, const char* /*path*/) { return FILE_LOCK_TAKEN; }

void releaseFileLock() {}
