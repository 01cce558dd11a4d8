// Text files on Windows: the same text mode and the same one block of buffering as the
// terminal build, over the C runtime's binary streams; writing out to the disk itself
// is FlushFileBuffers. A failure keeps the system's error code (a Windows error, for
// FormatMessage) as the last error, in errno.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/textfile.h"

#include <io.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr char END_OF_FILE_MARK = 0x1A;

// Makes the Windows error of the call that just failed the last error. The C runtime
// keeps the system's code of its own failures in _doserrno.
void keepSystemError() {
    unsigned long code = _doserrno;
    if (code == 0) {
        code = GetLastError();
    }
    errno = static_cast<int>(code != 0 ? code : ERROR_GEN_FAILURE);
}

// Starts a call whose failure is to be kept: no earlier code may stand for it.
void clearSystemError() {
    _doserrno = 0;
    SetLastError(0);
}

// Hands the block to the system. False when that fails; the bytes are dropped either way.
bool flushBlock(TextFile* file) {
    const std::size_t length = file->filled;
    file->filled = 0;
    if (length == 0) {
        return true;
    }
    clearSystemError();
    if (std::fwrite(file->block, 1, length, file->stream) != length) {
        keepSystemError();
        return false;
    }
    return true;
}

// Writes text with every "\n" turned into CR LF. Answers false on a failed write.
bool putTranslated(TextFile* file, const char* text, std::size_t length) {
    for (const char* const end = text + length; text < end; ++text) {
        if (TEXT_READ_BLOCK - file->filled < 2 && !flushBlock(file)) {
            return false;
        }
        if (*text == '\n') {
            file->block[file->filled++] = '\r';
        }
        file->block[file->filled++] = *text;
    }
    return true;
}

bool refillBlock(TextFile* file) {
    file->next = 0;
    clearSystemError();
    file->filled = std::fread(file->block, 1, TEXT_READ_BLOCK, file->stream);
    if (file->filled == 0 && std::ferror(file->stream) != 0) {
        keepSystemError();
    }
    return file->filled > 0;
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode) {
    const bool writing = mode[0] == 'w';
    clearSystemError();
    std::FILE* stream = std::fopen(path, writing ? "wb" : "rb");
    if (stream == nullptr) {
        keepSystemError();
        return nullptr;
    }
    auto* file = new (std::nothrow) TextFile;
    if (file == nullptr) {
        std::fclose(stream);
        errno = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    file->stream = stream;
    file->writing = writing;
    file->ended = false;
    file->next = 0;
    file->filled = 0;
    return file;
}

int readTextChars(TextFile* file, char* buffer, int size) {
    if (size < 2) {
        return 0;
    }
    const auto room = static_cast<std::size_t>(size - 1);
    std::size_t count = 0;
    while (!file->ended && count < room) {
        if (file->next == file->filled && !refillBlock(file)) {
            break;
        }
        const char c = file->block[file->next++];
        if (c == END_OF_FILE_MARK) {
            file->ended = true;
            break;
        }
        if (c == '\r') {
            continue;  // every carriage return is dropped
        }
        buffer[count++] = c;
        if (c == '\n') {
            break;
        }
    }
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

int writeTextChars(TextFile* file, const char* text, std::size_t length) {
    return putTranslated(file, text, length) ? 0 : -1;
}

int printText(TextFile* file, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return -1;
    }
    bool written = false;
    if (static_cast<std::size_t>(length) < sizeof small) {
        written = putTranslated(file, small, static_cast<std::size_t>(length));
    } else {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        written = putTranslated(file, large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return written ? length : -1;
}

int textFileError(const TextFile* file) { return std::ferror(file->stream) != 0 ? 1 : 0; }

int syncTextFile(TextFile* file) {
    if (file->writing && !flushBlock(file)) {
        return 1;
    }
    clearSystemError();
    if (std::fflush(file->stream) != 0) {
        keepSystemError();
        return 1;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file->stream)));
    if (FlushFileBuffers(handle) == 0) {
        keepSystemError();
        return 1;
    }
    return 0;
}

int closeTextFile(TextFile* file) {
    const bool flushed = !file->writing || flushBlock(file);
    int savedError = errno;
    clearSystemError();
    const int result = std::fclose(file->stream);
    if (flushed) {
        if (result != 0) {
            keepSystemError();
        }
        savedError = errno;
    }
    delete file;
    errno = savedError;
    return !flushed || result != 0 ? 1 : 0;
}

int deleteFile(const char* path) {
    if (DeleteFileA(path) == 0) {
        errno = static_cast<int>(GetLastError());
        return 1;
    }
    return 0;
}
