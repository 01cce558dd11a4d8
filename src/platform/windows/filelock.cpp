// The lock is a named mutex whose name says which file it is: the volume's serial number
// and the file's index on it, as the system reports them for an open file, so that every
// path to one file meets the same name, whatever is written into it meanwhile, and
// different files never do. A file system may give a deleted file's index to the next
// new file (Linux under wine does at once), so the locked file is held open, sharing
// everything, for as long as its lock is held: its index cannot pass to another file
// before the lock goes. The system drops the mutex and the file when the program ends,
// however it ends. It keeps out a second pelnocfg on the same machine (a file on a share
// edited from two machines is not covered).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/filelock.h"

#include <cerrno>
#include <cwchar>
#include <string>

#include "platform/windows/widepath.h"

namespace {

// The lock of the file in place and, while a save moves a new file there, the new one's.
struct HeldLock {
    HANDLE mutex;
    std::wstring name;
    HANDLE file;  // the locked file, held open; nullptr while a save moves a file over it
};
constexpr int MOST_HELD = 3;
HeldLock held[MOST_HELD];
int heldCount = 0;

// The name of the lock of an open file. A file system that gives no file index gets a
// name from the file's full, long, lower-case path instead (backslashes made slashes: a
// mutex name has none after its namespace).
bool lockNameOf(HANDLE file, std::wstring* name) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information) == 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    if (information.nFileIndexHigh != 0 || information.nFileIndexLow != 0) {
        wchar_t identity[32];
        std::swprintf(identity, sizeof identity / sizeof identity[0], L"%08lx-%08lx%08lx",
                      information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow);
        *name = std::wstring(L"Local\\pelnocfg-lock:") + identity;
        return true;
    }
    const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    std::wstring path(needed, L'\0');
    const DWORD length = needed == 0 ? 0 : GetFinalPathNameByHandleW(file, path.data(), needed, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= needed) {
        errno = static_cast<int>(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
        return false;
    }
    path.resize(length);
    CharLowerBuffW(path.data(), length);
    for (wchar_t& c : path) {
        c = c == L'\\' ? L'/' : c;
    }
    *name = L"Local\\pelnocfg-lock-path:" + path;
    return true;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name of the lock of the file at path and, when kept is given, the file opened for
// it (to be closed by the caller). Reading the attributes is all it takes: no other
// program's use of the file stops it, and holding it open stops no other program.
bool lockNameOfPath(const char* path, std::wstring* name, HANDLE* kept = nullptr) {
    std::wstring wide;
    if (!wideFromUtf8(path, &wide)) {
        return false;
    }
    HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    const bool named = lockNameOf(file, name);
    if (named && kept != nullptr) {
        *kept = file;
    } else {
        CloseHandle(file);
    }
    return named;
}

void closeHeldFile(HeldLock& lock) {
    if (lock.file != nullptr) {
        CloseHandle(lock.file);
        lock.file = nullptr;
    }
}

int heldIndex(const std::wstring& name) {
    for (int i = 0; i < heldCount; ++i) {
        if (held[i].name == name) {
            return i;
        }
    }
    return -1;
}

// Creates the lock of that name for this run; another run's is left alone.
FileLockResult createLock(const std::wstring& name, HANDLE* mutex) {
    SetLastError(0);
    *mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (*mutex == nullptr) {
        errno = static_cast<int>(GetLastError());
        return FileLockResult::Failed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(*mutex);
        *mutex = nullptr;
        return FileLockResult::HeldByAnother;
    }
    return FileLockResult::Taken;
}

// Lets every lock go but the one at index keep (none for -1).
void releaseAllBut(int keep) {
    int kept = 0;
    for (int i = 0; i < heldCount; ++i) {
        if (i == keep) {
            held[kept++] = held[i];
        } else {
            closeHeldFile(held[i]);
            CloseHandle(held[i].mutex);
        }
    }
    for (int i = kept; i < heldCount; ++i) {
        held[i] = HeldLock{};
    }
    heldCount = kept;
}

// A lock already held keeps file open, unless it holds its file open already; file is
// closed otherwise.
void keepOpen(int index, HANDLE file) {
    if (held[index].file == nullptr) {
        held[index].file = file;
    } else if (file != nullptr) {
        CloseHandle(file);
    }
}

// One file per run: a lock taken before, for another file, goes. The lock keeps file
// open; file is closed when the lock is not had.
FileLockResult takeLock(const std::wstring& name, HANDLE file) {
    const int index = heldIndex(name);
    if (index >= 0) {
        keepOpen(index, file);
        return FileLockResult::Taken;
    }
    HANDLE mutex = nullptr;
    const FileLockResult result = createLock(name, &mutex);
    if (result != FileLockResult::Taken) {
        if (file != nullptr) {
            CloseHandle(file);
        }
        return result;
    }
    releaseAllBut(-1);
    held[0] = HeldLock{mutex, name, file};
    heldCount = 1;
    return FileLockResult::Taken;
}

// Adds the lock of that name, keeping file open, to those held; false when it cannot be
// had (file is closed then).
bool addLock(const std::wstring& name, HANDLE file) {
    const int index = heldIndex(name);
    if (index >= 0) {
        keepOpen(index, file);
        return true;
    }
    HANDLE mutex = nullptr;
    if (heldCount == MOST_HELD || createLock(name, &mutex) != FileLockResult::Taken) {
        if (file != nullptr) {
            CloseHandle(file);
        }
        return false;
    }
    held[heldCount++] = HeldLock{mutex, name, file};
    return true;
}

}  // namespace

FileLockResult lockFileForRun(const char* path) {
    std::wstring name;
    HANDLE file = nullptr;
    if (!lockNameOfPath(path, &name, &file)) {
        return FileLockResult::Failed;
    }
    return takeLock(name, file);
}

FileLockResult lockOpenFileForRun(void* handle) {
    std::wstring name;
    if (!lockNameOf(static_cast<HANDLE>(handle), &name)) {
        return FileLockResult::Failed;
    }
    // The very file that was opened, open once more for the lock, sharing everything.
    HANDLE file = ReOpenFile(static_cast<HANDLE>(handle), FILE_READ_ATTRIBUTES, SHARE_ALL, FILE_FLAG_BACKUP_SEMANTICS);
    return takeLock(name, file == INVALID_HANDLE_VALUE ? nullptr : file);
}

bool isOpenFile(void* handle, const char* path, bool* same) {
    *same = false;
    std::wstring open;
    std::wstring named;
    if (!lockNameOf(static_cast<HANDLE>(handle), &open) || !lockNameOfPath(path, &named)) {
        return false;
    }
    *same = open == named;
    return true;
}

void extendFileLockTo(const char* newPath) {
    std::wstring name;
    HANDLE file = nullptr;
    if (heldCount == 0 || !lockNameOfPath(newPath, &name, &file) || !addLock(name, file)) {
        return;
    }
    // The file in place is let go (its lock is kept), so that the move may replace it: a
    // file that stands at its name keeps its index meanwhile.
    const int kept = heldIndex(name);
    for (int i = 0; i < heldCount; ++i) {
        if (i != kept) {
            closeHeldFile(held[i]);
        }
    }
}

void keepFileLockOf(const char* path) {
    std::wstring name;
    HANDLE file = nullptr;
    // The file in place may have a new index after the move (FAT numbers a file by its
    // directory entry): its lock is taken before the others go.
    if (heldCount == 0 || !lockNameOfPath(path, &name, &file) || !addLock(name, file)) {
        return;
    }
    releaseAllBut(heldIndex(name));
}

bool lockedFileDeleted() {
    for (int i = 0; i < heldCount; ++i) {
        FILE_STANDARD_INFO standard{};
        if (held[i].file != nullptr &&
            GetFileInformationByHandleEx(held[i].file, FileStandardInfo, &standard, sizeof standard) != 0 &&
            standard.DeletePending != 0) {
            return true;
        }
    }
    return false;
}

void releaseFileLockForRun() { releaseAllBut(-1); }
