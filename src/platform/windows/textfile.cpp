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
#include "platform/screen.h"
#include "platform/windows/editedfile.h"
#include "platform/windows/filelock.h"
#include "platform/windows/filereplace.h"
#include "platform/windows/widepath.h"

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    TextBlock text;
    // A new file that is to take the place of target once complete; empty otherwise.
    std::string target;
    std::string temporary;
    char block[(std::max)(TEXT_READ_BLOCK, TEXT_WRITE_BLOCK + TEXT_ROOM_MOST)];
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

// A stream over an open handle (closed on failure), with the last error kept.
std::FILE* streamOver(HANDLE handle, bool writing) {
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (writing ? _O_WRONLY : _O_RDONLY));
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, writing ? "wb" : "rb");
    if (stream == nullptr) {
        _close(descriptor);
        errno = ERROR_NOT_ENOUGH_MEMORY;
    }
    return stream;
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
    startTextBlock(file->text, file->block, writing ? TEXT_WRITE_BLOCK : TEXT_READ_BLOCK, writing, TEXT_ROOM_MOST);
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

// Only a disk file is opened: a device (CON, NUL, COM1) or a pipe named as a file is
// refused (ERROR_INVALID_PARAMETER) as soon as it is open, before a byte is read or
// written, so that nothing waits on a console or takes an empty device for a file.
namespace {

// The file at path open with that sharing, as openTextFile opens it.
TextFile* openDiskFile(const char* path, bool writing, DWORD sharing, bool* notRegular) {
    if (notRegular != nullptr) {
        *notRegular = false;
    }
    std::wstring wide;
    if (!wideFromUtf8(path, &wide)) {
        return nullptr;
    }
    HANDLE handle = CreateFileW(wide.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, sharing, nullptr,
                                writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = static_cast<int>(GetLastError());
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        if (notRegular != nullptr) {
            *notRegular = true;
        }
        errno = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    std::FILE* stream = streamOver(handle, writing);
    return stream == nullptr ? nullptr : textFileOver(stream, writing);
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode, bool* notRegular) {
    // The sharing the C runtime's own fopen gives.
    return openDiskFile(path, mode[0] == 'w', FILE_SHARE_READ | FILE_SHARE_WRITE, notRegular);
}

// A hosted build's files are not in the heap that heapUse measures.
std::size_t backupHeapBytes() { return 0; }

TextFile* openStandardInput() {
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) == 0) {
        errno = static_cast<int>(GetLastError());
        return nullptr;
    }
    std::FILE* stream = streamOver(copy, false);
    return stream == nullptr ? nullptr : textFileOver(stream, false);
}

// ---- The backup ----

namespace {

// The backup this run made and holds: a mutex named after its place (the folder's volume
// and index, and its name) says to a second pelnocfg that it is ours, and a handle of the
// file that shares no writing keeps every other program from writing it meanwhile
// (deleting it is shared, so that it can still go when the run ends).
struct HeldBackup {
    HANDLE mutex = nullptr;
    HANDLE file = nullptr;
    std::string path;  // as it was named
};

HeldBackup heldBackup;

void releaseBackup() {
    if (heldBackup.file != nullptr) {
        CloseHandle(heldBackup.file);
    }
    if (heldBackup.mutex != nullptr) {
        CloseHandle(heldBackup.mutex);
    }
    heldBackup = HeldBackup{};
}

// The name of the mutex of a backup at the full path full.
bool backupLockName(const std::wstring& full, std::wstring* name) {
    const std::size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        errno = ERROR_INVALID_NAME;
        return false;
    }
    std::wstring file = full.substr(slash + 1);
    CharLowerBuffW(file.data(), static_cast<DWORD>(file.size()));
    HANDLE folder = CreateFileW(full.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileStanding standing{};
    const bool known = folder != INVALID_HANDLE_VALUE && standingOfOpenFile(folder, &standing) && standing.index != 0;
    if (folder == INVALID_HANDLE_VALUE) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    CloseHandle(folder);
    if (known) {
        wchar_t identity[32];
        std::swprintf(identity, sizeof identity / sizeof identity[0], L"%08lx-%016llx",
                      static_cast<unsigned long>(standing.volume), static_cast<unsigned long long>(standing.index));
        *name = std::wstring(L"Local\\pelnocfg-backup:") + identity + L"/" + file;
    } else {
        // A file system with no indexes: the full path, in small letters.
        std::wstring folded = full;
        CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
        for (wchar_t& c : folded) {
            c = c == L'\\' ? L'/' : c;
        }
        *name = L"Local\\pelnocfg-backup-path:" + folded;
    }
    return true;
}

// Takes the mutex of the backup at path for this run; false when another pelnocfg has
// it (the last error TEXT_HELD_BY_ANOTHER) or it cannot be made.
bool claimBackup(const char* path, std::wstring* full) {
    std::wstring name;
    if (!fullWidePath(path, full) || !backupLockName(*full, &name)) {
        return false;
    }
    releaseBackup();
    SetLastError(0);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        errno = TEXT_HELD_BY_ANOTHER;
        return false;
    }
    heldBackup.mutex = mutex;
    heldBackup.path = path;
    return true;
}

}  // namespace

// The backup never empties the file being read, whatever spelling of its path names it
// (another case, a full path, a hard link, another drive letter for the same folder):
// a file already at path is compared with source by volume and file index first. Nor
// does it empty the backup of another pelnocfg started in the same folder.
TextFile* openBackupFile(const char* path, const TextFile* source, const char* /*sourcePath*/) {
    std::wstring wide;
    std::wstring full;
    if (!wideFromUtf8(path, &wide)) {
        return nullptr;
    }
    if (!claimBackup(path, &full)) {
        if (errno == TEXT_HELD_BY_ANOTHER) {
            const std::string shown = utf8FromWide(full.c_str());
            consolePrint("\r\n\r\nError: ");
            consoleWriteName(shown.c_str());
            consolePrint(" is in use by another pelnocfg.\r\nStart pelnocfg from another directory.\r\n");
            errno = TEXT_HELD_BY_ANOTHER;
        }
        return nullptr;
    }
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(source->stream)));
        bool same = false;
        if (!isOpenFile(handle, path, &same) || same) {
            if (same) {
                errno = ERROR_BUSY;
            }
            const int error = errno;
            releaseBackup();
            errno = error;
            return nullptr;
        }
    }
    TextFile* file = openDiskFile(path, true, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr);
    if (file == nullptr) {
        const int error = errno;
        releaseBackup();
        errno = error;
        return nullptr;
    }
    // Held beyond the file's close, until the backup is deleted or the run ends: the
    // writing handle's own sharing (reading only, and deleting) stays with its copy.
    HANDLE copy = nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file->stream)));
    if (DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) !=
        0) {
        heldBackup.file = copy;
    }
    return file;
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
    // The backup this run holds is let go of first (its mutex last), or its name would
    // stand until the end of the run.
    const bool backup = heldBackup.mutex != nullptr && heldBackup.path == path;
    if (backup && heldBackup.file != nullptr) {
        CloseHandle(heldBackup.file);
        heldBackup.file = nullptr;
    }
    const bool deleted = DeleteFileW(wide.c_str()) != 0;
    const DWORD error = GetLastError();
    if (backup) {
        releaseBackup();
    }
    if (!deleted) {
        errno = static_cast<int>(error);
        return false;
    }
    return true;
}

// ---- Replacing a file as a whole ----

namespace {

// Where the name of the file at path begins: after its folder.
std::size_t nameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The name a save by process gives its new file beside the file at path: a dot, the
// file's name, ".pelnocfg-", the process id, ".new" (".pelno.ini.pelnocfg-1234.new").
std::string newFileBeside(const std::string& path, DWORD process) {
    const std::size_t start = nameStart(path);
    return path.substr(0, start) + "." + path.substr(start) + ".pelnocfg-" + std::to_string(process) + ".new";
}

// The process id in a name newFileBeside gives for a file called name (in any case, as
// Windows names match), or 0 when entry is not such a name.
DWORD processOfNewFile(const std::wstring& entry, const std::wstring& name) {
    const std::wstring head = L"." + name + L".pelnocfg-";
    const std::wstring tail = L".new";
    if (entry.size() <= head.size() + tail.size() ||
        CompareStringOrdinal(entry.c_str(), static_cast<int>(head.size()), head.c_str(), static_cast<int>(head.size()),
                             TRUE) != CSTR_EQUAL ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0) {
        return 0;
    }
    const std::wstring digits = entry.substr(head.size(), entry.size() - head.size() - tail.size());
    if (digits.size() > 10 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return 0;
    }
    const unsigned long long process = std::wcstoull(digits.c_str(), nullptr, 10);
    return process > 0 && process <= 0xFFFFFFFFULL ? static_cast<DWORD>(process) : 0;
}

bool processRuns(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr) {
        return false;
    }
    DWORD status = 0;
    const bool running = GetExitCodeProcess(handle, &status) != 0 && status == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

// The new files that saves of the file at path left beside it when they were killed:
// those whose process is gone. No other file is touched, nor a folder of that name.
void removeLeftoversBeside(const char* path) {
    const std::string text = path;
    const std::size_t start = nameStart(text);
    std::wstring folder;
    std::wstring name;
    if (!wideFromUtf8(text.substr(0, start).c_str(), &folder) || !wideFromUtf8(text.c_str() + start, &name) ||
        name.empty()) {
        return;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = FindFirstFileW((folder + L".*.new").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const DWORD process = processOfNewFile(entry.cFileName, name);
        if (process != 0 && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !processRuns(process)) {
            const std::wstring leftover = folder + entry.cFileName;
            SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(leftover.c_str());
        }
    } while (FindNextFileW(listing, &entry) != 0);
    FindClose(listing);
}

}  // namespace

TextFile* openReplacement(const char* path, ReplaceFailure* failure) {
    // A file that is not there, a directory and a read-only file are not replaced, as
    // DOS would not delete them.
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) {
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    // The edited file deleted by another program still stands at its name while the
    // lock holds it open, but it is gone as far as the save goes.
    if (attributes != INVALID_FILE_ATTRIBUTES && editedFileDeleted(path)) {
        errno = ERROR_FILE_NOT_FOUND;
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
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
    // Another program changed the file read, or put another in its place, and the user
    // did not agree to overwrite it.
    if (editedFileStandsChanged(path)) {
        *failure = REPLACE_REFUSED;
        return nullptr;
    }
    // The new file beside the old one, hidden, under a name no other run uses; created
    // anew, never one that is there already.
    const std::string temporary = newFileBeside(path, GetCurrentProcessId());
    std::wstring wideTemporary;
    if (!wideFromUtf8(temporary.c_str(), &wideTemporary)) {
        *failure = REPLACE_NOT_CREATED;
        return nullptr;
    }
    HANDLE handle =
        CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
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
    // Shown as any file once in place.
    std::wstring wideTemporary;
    if (wideFromUtf8(temporary.c_str(), &wideTemporary)) {
        SetFileAttributesW(wideTemporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A change made while the new file was written is not overwritten unasked either.
    if (editedFileStandsChanged(target.c_str())) {
        const int error = errno;
        deleteQuietly(temporary);
        errno = error;
        *failure = REPLACE_NOT_PLACED;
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
    rememberSavedFile(target.c_str());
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

FileLock lockTextFile(TextFile* file, const char* path) {
    // The lock of the very file that was opened, so it cannot have moved meanwhile.
    // Where no lock can be had, the run goes on as if it were taken.
    const int savedError = errno;
    void* const handle = reinterpret_cast<void*>(_get_osfhandle(_fileno(file->stream)));
    const FileLockResult result = lockOpenFileForRun(handle);
    if (result == FileLockResult::HeldByAnother) {
        errno = savedError;
        return FILE_LOCK_BUSY;
    }
    rememberEditedFile(handle, path);
    removeLeftoversBeside(path);
    errno = savedError;
    return FILE_LOCK_TAKEN;
}

void releaseFileLock() {
    releaseFileLockForRun();
    forgetEditedFile();
}
