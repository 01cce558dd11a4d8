// Text files on Windows: the same text mode and the same one block of buffering as the
// terminal build, over the C runtime's binary streams; writing out to the disk itself
// is FlushFileBuffers. A failure keeps the system's error code (a Windows error, for
// FormatMessage) as the last error, in errno.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/textfile.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/common/textblock.h"
#include "platform/windows/filelock.h"
#include "platform/windows/filereplace.h"
#include "platform/windows/widepath.h"

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    TextBlock text;
    // A new file that is to take the place of target once complete; empty otherwise.
    std::string target;
    std::string temporary;
    char block[(std::max)(TEXT_READ_BLOCK, TEXT_WRITE_BLOCK)];
};

TextBlock& textBlockOf(TextFile* file) { return file->text; }
const TextBlock& textBlockOf(const TextFile* file) { return file->text; }

const int TEXT_OUT_OF_MEMORY = ERROR_NOT_ENOUGH_MEMORY;

namespace {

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

// Deletes a file named in UTF-8; the last error is left as it was.
void deleteQuietly(const std::string& path) {
    std::wstring wide;
    if (wideFromUtf8(path.c_str(), &wide)) {
        DeleteFileW(wide.c_str());
    }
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
    startTextBlock(file->text, file->block, writing ? TEXT_WRITE_BLOCK : TEXT_READ_BLOCK, writing);
    return file;
}

}  // namespace

long readFileBlock(TextFile* file, char* bytes, std::size_t size) {
    clearSystemError();
    const std::size_t got = std::fread(bytes, 1, size, file->stream);
    if (got == 0 && std::ferror(file->stream) != 0) {
        keepSystemError();
        return -1;
    }
    return static_cast<long>(got);
}

bool writeFileBlock(TextFile* file, const char* bytes, std::size_t length) {
    clearSystemError();
    if (std::fwrite(bytes, 1, length, file->stream) != length) {
        keepSystemError();
        return false;
    }
    return true;
}

// A named pipe or a device cannot stand at a file's path on Windows, so every file
// opened here is a regular one.
TextFile* openTextFile(const char* path, const char* mode, bool* notRegular) {
    if (notRegular != nullptr) {
        *notRegular = false;
    }
    const bool writing = mode[0] == 'w';
    std::wstring wide;
    if (!wideFromUtf8(path, &wide)) {
        return nullptr;
    }
    clearSystemError();
    std::FILE* stream = _wfopen(wide.c_str(), writing ? L"wb" : L"rb");
    if (stream == nullptr) {
        keepSystemError();
        return nullptr;
    }
    return textFileOver(stream, writing);
}

// The backup never empties the file being read, whatever spelling of its path names it
// (another case, a full path, a hard link, another drive letter for the same folder):
// a file already at path is compared with source by volume and file index first.
TextFile* openBackupFile(const char* path, const TextFile* source, const char* /*sourcePath*/) {
    std::wstring wide;
    if (!wideFromUtf8(path, &wide)) {
        return nullptr;
    }
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(source->stream)));
        bool same = false;
        if (!isOpenFile(handle, path, &same)) {
            return nullptr;
        }
        if (same) {
            errno = ERROR_BUSY;
            return nullptr;
        }
    }
    return openTextFile(path, "w");
}

bool syncTextFile(TextFile* file) {
    if (file->text.writing && !flushTextBlock(file)) {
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
    const bool flushed = !file->text.writing || flushTextBlock(file);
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
    std::wstring wide;
    if (!wideFromUtf8(path, &wide)) {
        return false;
    }
    if (DeleteFileW(wide.c_str()) == 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

// ---- Replacing a file as a whole ----

TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    // A file that is not there, a directory and a read-only file are not replaced, as
    // DOS would not delete them.
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) {
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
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
    const std::wstring wideTemporary = widePath + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE handle =
        CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        deleteQuietly(temporary);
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
        deleteQuietly(temporary);
        errno = error;
        *failure = REPLACE_WRITE_FAILED;
        return false;
    }
    // The editor's lock passes to the new file: taken for it before the move, and the
    // old file's let go only once the new one is in place.
    extendFileLockTo(temporary.c_str());
    if (!replaceFileWith(temporary.c_str(), target.c_str())) {
        const int error = errno;
        keepFileLockOf(target.c_str());
        deleteQuietly(temporary);
        errno = error;
        *failure = REPLACE_NOT_PLACED;
        return false;
    }
    keepFileLockOf(target.c_str());
    return true;
}

void discardReplacement(TextFile* file) {
    const int error = errno;
    const std::string temporary = file->temporary;
    std::fclose(file->stream);
    delete file;
    deleteQuietly(temporary);
    errno = error;
}

// ---- One editor per file ----

FileLock lockTextFile(TextFile* file, const char* /*path*/) {
    // The lock of the very file that was opened, so it cannot have moved meanwhile.
    // Where no lock can be had, the run goes on as if it were taken.
    const int savedError = errno;
    void* const handle = reinterpret_cast<void*>(_get_osfhandle(_fileno(file->stream)));
    const FileLockResult result = lockOpenFileForRun(handle);
    errno = savedError;
    return result == FileLockResult::HeldByAnother ? FILE_LOCK_BUSY : FILE_LOCK_TAKEN;
}

void releaseFileLock() { releaseFileLockForRun(); }
