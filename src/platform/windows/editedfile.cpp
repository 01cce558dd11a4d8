// The edited file on Windows: where it was read and what stood there then (its volume
// and index, size, last write and change time), held against what stands there at Save.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/editedfile.h"

#include <cerrno>
#include <string>

#include "platform/textfile.h"
#include "platform/windows/filelock.h"
#include "platform/windows/widepath.h"

namespace {

struct EditedFile {
    bool known = false;
    std::string path;  // as the file was named when it was read
    FileStanding read{};
};

EditedFile edited;

uint64_t wide(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

bool unchanged(const FileStanding& now, const FileStanding& before) {
    return sameFile(now, before) && now.size == before.size && now.written == before.written &&
           now.changed == before.changed &&
           (now.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == (before.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// What stands at the edited file's place now; false when nothing does.
bool standingNow(FileStanding* now) { return edited.known && standingAt(edited.path.c_str(), now); }

}  // namespace

bool standingOfOpenFile(void* handle, FileStanding* standing) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(static_cast<HANDLE>(handle), &information) == 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    *standing =
        FileStanding{information.dwVolumeSerialNumber,
                     wide(information.nFileIndexHigh, information.nFileIndexLow),
                     wide(information.nFileSizeHigh, information.nFileSizeLow),
                     wide(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime),
                     0,
                     information.dwFileAttributes};
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileBasicInfo, &basic, sizeof basic) != 0) {
        standing->changed = basic.ChangeTime.QuadPart;
    }
    return true;
}

bool standingAt(const char* path, FileStanding* standing) {
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) {
        return false;
    }
    HANDLE file =
        CreateFileW(widePath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    const bool known = standingOfOpenFile(file, standing);
    CloseHandle(file);
    return known;
}

void rememberEditedFile(void* handle, const char* path) {
    edited.known = standingOfOpenFile(handle, &edited.read) && edited.read.index != 0;
    edited.path = edited.known ? path : "";
}

void forgetEditedFile() { edited = EditedFile{}; }

bool editedFileStandsChanged(const char* path) {
    FileStanding now{};
    if (!edited.known || edited.path != path || !standingNow(&now) || unchanged(now, edited.read)) {
        return false;
    }
    errno = ERROR_FILE_INVALID;
    return true;
}

bool editedFileDeleted(const char* path) { return edited.known && edited.path == path && lockedFileDeleted(); }

void rememberSavedFile(const char* path) {
    FileStanding now{};
    if (edited.known && edited.path == path && standingNow(&now)) {
        edited.read = now;
    }
}

bool editedFileChanged() {
    const int savedError = errno;
    FileStanding now{};
    const bool changed = standingNow(&now) && !unchanged(now, edited.read);
    errno = savedError;
    return changed;
}

void acceptEditedFileChange() {
    FileStanding now{};
    if (standingNow(&now)) {
        edited.read = now;
    }
}
