// Text files on Windows: the same text mode and the same one block of buffering as the
// terminal build, over the C runtime's binary streams; writing out to the disk itself
// is FlushFileBuffers. A failure keeps the system's error code (a Windows error, for
// FormatMessage) as the last error, in errno.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/textfile.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/common/formatted.h"
#include "platform/windows/filelock.h"
#include "platform/windows/filereplace.h"

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    bool writing;
    bool ended;  // a 0x1A byte was read: the file ends there
    // Reading: the bytes from next to filled are not handed out yet. Writing: the first
    // filled bytes wait to be written.
    std::size_t next;
    std::size_t filled;
    // A new file that is to take the place of target once complete; empty otherwise.
    std::string target;
    std::string temporary;
    char block[TEXT_READ_BLOCK];
};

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

// A text file over an open stream; nullptr (the stream closed) without memory for it.
TextFile* textFileOver(std::FILE* stream, bool writing) {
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

}  // namespace

// A named pipe or a device cannot stand at a file's path on Windows, so every file
// opened here is a regular one.
TextFile* openTextFile(const char* path, const char* mode, bool* notRegular) {
    if (notRegular != nullptr) {
        *notRegular = false;
    }
    const bool writing = mode[0] == 'w';
    clearSystemError();
    std::FILE* stream = std::fopen(path, writing ? "wb" : "rb");
    if (stream == nullptr) {
        keepSystemError();
        return nullptr;
    }
    return textFileOver(stream, writing);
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

bool writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

bool writeTextChars(TextFile* file, const char* text, std::size_t length) { return putTranslated(file, text, length); }

bool printText(TextFile* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool written = deliverFormatted<512>(
        false, [file](std::string_view text) { return putTranslated(file, text.data(), text.size()); }, format, args);
    va_end(args);
    return written;
}

bool textFileError(const TextFile* file) { return std::ferror(file->stream) != 0; }

bool syncTextFile(TextFile* file) {
    if (file->writing && !flushBlock(file)) {
        return false;
    }
    clearSystemError();
    if (std::fflush(file->stream) != 0) {
        keepSystemError();
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file->stream)));
    if (FlushFileBuffers(handle) == 0) {
        keepSystemError();
        return false;
    }
    return true;
}

bool closeTextFile(TextFile* file) {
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
    return flushed && result == 0;
}

bool deleteFile(const char* path) {
    if (DeleteFileA(path) == 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

// ---- Replacing a file as a whole ----

TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    // A file that is not there, a directory and a read-only file are not replaced, as
    // DOS would not delete them.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = static_cast<int>(GetLastError());
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        errno = ERROR_ACCESS_DENIED;
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    // The new file beside the old one, under a name no other run uses; created anew,
    // never one that is there already.
    const std::string temporary = std::string(path) + "." + std::to_string(GetCurrentProcessId()) + ".new";
    HANDLE handle =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = static_cast<int>(GetLastError());
        *failure = REPLACE_NOT_CREATED;
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    std::FILE* stream = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    TextFile* file = stream == nullptr ? nullptr : textFileOver(stream, true);
    if (file == nullptr) {
        const int error = stream == nullptr ? ERROR_NOT_ENOUGH_MEMORY : errno;
        if (stream == nullptr) {
            descriptor < 0 ? CloseHandle(handle) : _close(descriptor);
        }
        DeleteFileA(temporary.c_str());
        errno = error;
        *failure = REPLACE_NOT_CREATED;
        return nullptr;
    }
    file->target = path;
    file->temporary = temporary;
    return file;
}

bool commitReplacement(TextFile* file, ReplaceFailure* failure) {
    if (!syncTextFile(file)) {
        discardReplacement(file);
        *failure = REPLACE_WRITE_FAILED;
        return false;
    }
    const std::string target = file->target;
    const std::string temporary = file->temporary;
    if (!closeTextFile(file)) {
        const int error = errno;
        DeleteFileA(temporary.c_str());
        errno = error;
        *failure = REPLACE_WRITE_FAILED;
        return false;
    }
    if (!replaceFileWith(temporary.c_str(), target.c_str())) {
        const int error = errno;
        DeleteFileA(temporary.c_str());
        errno = error;
        *failure = REPLACE_NOT_PLACED;
        return false;
    }
    return true;
}

void discardReplacement(TextFile* file) {
    const int error = errno;
    const std::string temporary = file->temporary;
    std::fclose(file->stream);
    delete file;
    DeleteFileA(temporary.c_str());
    errno = error;
}

// ---- One editor per file ----

FileLock lockTextFile(TextFile* /*file*/, const char* path) {
    // Where no lock can be had, the run goes on as if it were taken.
    return lockFileForRun(path) == FileLockResult::HeldByAnother ? FILE_LOCK_BUSY : FILE_LOCK_TAKEN;
}

void releaseFileLock() { releaseFileLockForRun(); }
