#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/cardsearch.h"

#include <cwctype>

#include "platform/cardsearch.h"
#include "platform/hosted/cardplaces.h"
#include "platform/windows/editedfile.h"
#include "platform/windows/widepath.h"

namespace {

constexpr const wchar_t* CARD_FILE_PARTS[] = {L"DATA", L"PELNO", L"PELNO.INI"};

std::vector<std::string> lastFound;
std::vector<std::string> lastLookedIn;

bool sameNoCase(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
        if (std::towlower(*a) != std::towlower(*b)) {
            return false;
        }
    }
    // True only when both names end together; a mere prefix of the other fails here.
    return *a == *b;
}

// The entry of directory (ending in a backslash) named name in any case that is a
// directory, or for the last part a file; "" when there is none.
std::wstring matchingEntry(const std::wstring& directory, const wchar_t* name, bool wantFile) {
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = FindFirstFileW((directory + L"*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::wstring found;
    do {
        const bool isDirectory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The flags differ when the kind is right: a directory with wantFile false passes, a file
        // does not.
        if (sameNoCase(entry.cFileName, name) && isDirectory != wantFile) {
            found = directory + entry.cFileName;
            break;
        }
    } while (FindNextFileW(listing, &entry) != 0);
    FindClose(listing);
    return found;
}

}  // namespace

std::vector<std::wstring> driveRoots() {
    std::vector<std::wstring> roots;
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (1UL << letter)) != 0) {
            roots.push_back(std::wstring(1, static_cast<wchar_t>(L'A' + letter)) + L":\\");
        }
    }
    return roots;
}

std::vector<std::string> findCardsOnRoots(const std::vector<std::wstring>& roots) {
    // An empty floppy or card reader answers the listing with an error instead of a
    // "no disk" dialog.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::vector<std::string> found;
    // One card seen through two drive letters (subst, a mounted folder) is one file.
    std::vector<FileStanding> seen;
    const std::size_t parts = sizeof CARD_FILE_PARTS / sizeof CARD_FILE_PARTS[0];
    for (const std::wstring& root : roots) {
        std::wstring path = root;
        for (std::size_t part = 0; part < parts && !path.empty(); ++part) {
            path = matchingEntry(path, CARD_FILE_PARTS[part], part + 1 == parts);
            if (!path.empty() && part + 1 < parts) {
                path += L"\\";
            }
        }
        if (path.empty()) {
            continue;
        }
        const std::string utf8 = utf8FromWide(path.c_str());
        FileStanding standing{};
        if (standingAt(utf8.c_str(), &standing) && standing.index != 0) {
            bool again = false;
            for (const FileStanding& earlier : seen) {
                again = again || sameFile(earlier, standing);
            }
            if (again) {
                continue;
            }
            seen.push_back(standing);
        }
        found.push_back(utf8);
    }
    SetErrorMode(previousMode);
    return found;
}

const char* const CARD_FILE_PATH = "DATA\\PELNO\\PELNO.INI";

int findCards() {
    const std::vector<std::wstring> roots = driveRoots();
    lastLookedIn.clear();
    for (const std::wstring& root : roots) {
        lastLookedIn.push_back(utf8FromWide(root.c_str()));
    }
    lastFound = findCardsOnRoots(roots);
    return static_cast<int>(lastFound.size());
}

const char* foundCardPath(int index) {
    return index >= 0 && index < static_cast<int>(lastFound.size()) ? lastFound[index].c_str() : nullptr;
}

int cardPlaceCount() { return static_cast<int>(lastLookedIn.size()); }

const char* cardPlace(int index) {
    return index >= 0 && index < cardPlaceCount() ? lastLookedIn[index].c_str() : nullptr;
}

// Every drive letter is a place looked in: there are no folders of media to name.
int mediaFolderCount() { return 0; }

const char* mediaFolder(int /*index*/) { return nullptr; }
