/*
 * Converts between UTF-8 and the UTF-16 of the system calls, and makes paths full. Each conversion
 * runs twice, first for the length, then to fill the buffer. The bool functions leave the Windows
 * error in errno on failure.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/widepath.h"

#include <cerrno>

bool wideFromUtf8(const char* text, std::wstring* wide) {
    wide->clear();
    if (*text == '\0') {
        return true;
    }
    // With -1 the count takes in the terminator: "abc" gives 4, cut to 3 below. Malformed UTF-8
    // fails here.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    wide->resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide->data(), length);
    wide->pop_back();  // the terminator the count included
    return true;
}

std::string utf8FromWide(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failure, 1 the terminator alone: both give an empty string.
    if (length <= 1) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

bool fullWidePath(const char* path, std::wstring* full) {
    std::wstring wide;
    if (!wideFromUtf8(path, &wide)) {
        return false;
    }
    // The length asked for first includes the terminator; a path may be long (\\?\).
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        errno = static_cast<int>(GetLastError());
        return false;
    }
    full->assign(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full->data(), nullptr);
    // Success counts without the terminator, so needed or more means the path outgrew the buffer
    // between the calls.
    if (length == 0 || length >= needed) {
        errno = static_cast<int>(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
        return false;
    }
    full->resize(length);
    return true;
}
