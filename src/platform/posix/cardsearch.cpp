#include "platform/posix/cardsearch.h"

#include <dirent.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cardsearch.h"
#include "platform/hosted/cardplaces.h"

namespace {

constexpr const char* MOUNT_TABLE = "/proc/self/mounts";
// The local accounts, read directly: the C library's own lookup would load its name
// service modules at run time, which a statically linked program must not.
constexpr const char* ACCOUNT_FILE = "/etc/passwd";
constexpr const char* CARD_FILE_PARTS[] = {"DATA", "PELNO", "PELNO.INI"};

std::vector<std::string> lastFound;
std::vector<std::string> lastLookedIn;
std::vector<std::string> lastRoots;

// In place of the system's mount table and the user's folders, for the tests.
const char* testMountTable = nullptr;
std::vector<std::string> testRoots;

bool sameNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) {
            return false;
        }
    }
    // At least one string has ended here; they are equal only if both have, so "DATA" does not
    // match "DATA2".
    return *a == *b;
}

// The entry of directory that matches name in any case and is a directory (or, for the
// last part, a regular file), following symbolic links; "" when there is none.
std::string matchingEntry(const std::string& directory, const char* name, bool wantFile) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (!sameNoCase(entry->d_name, name)) {
            continue;
        }
        const std::string path = directory + "/" + entry->d_name;
        struct stat status {};
        // An entry of the right name but the wrong kind is passed over and the search goes on: a
        // plain file "data" does not hide a directory "DATA".
        if (stat(path.c_str(), &status) == 0 && (wantFile ? S_ISREG(status.st_mode) : S_ISDIR(status.st_mode))) {
            found = path;
            break;
        }
    }
    closedir(listing);
    return found;
}

// Compares text only. With the root "/media", both "/media" and "/media/CARD" pass, while
// "/media/a/b" lies too deep and "/mediaX" has no slash after the root.
bool underRoot(const std::string& mountPoint, const std::vector<std::string>& roots) {
    for (std::string root : roots) {
        while (root.size() > 1 && root.back() == '/') {
            root.pop_back();
        }
        if (mountPoint == root) {
            return true;
        }
        if (mountPoint.size() > root.size() + 1 && mountPoint.compare(0, root.size(), root) == 0 &&
            mountPoint[root.size()] == '/' && mountPoint.find('/', root.size() + 1) == std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string userName() {
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return accountNameIn(ACCOUNT_FILE, getuid());
}

// A name that makes a folder of its own under /media: no '/', and not "." or "..".
bool usableAsFolder(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string accountNameIn(const char* accountFile, unsigned long uid) {
    std::FILE* accounts = std::fopen(accountFile, "re");
    if (accounts == nullptr) {
        return {};
    }
    std::string line;
    std::string name;
    int c = 0;
    while (c != EOF && name.empty()) {
        line.clear();
        while ((c = std::fgetc(accounts)) != EOF && c != '\n') {
            line += static_cast<char>(c);
        }
        // name:password:uid:...
        const std::size_t nameEnd = line.find(':');
        const std::size_t uidStart = nameEnd == std::string::npos ? nameEnd : line.find(':', nameEnd + 1);
        if (nameEnd == 0 || uidStart == std::string::npos) {
            continue;
        }
        const std::size_t uidEnd = line.find(':', uidStart + 1);
        const std::string field =
            line.substr(uidStart + 1, uidEnd == std::string::npos ? uidEnd : uidEnd - uidStart - 1);
        char* end = nullptr;
        const unsigned long number = std::strtoul(field.c_str(), &end, 10);
        if (!field.empty() && field[0] >= '0' && field[0] <= '9' && *end == '\0' && number == uid) {
            name = line.substr(0, nameEnd);
        }
    }
    std::fclose(accounts);
    return name;
}

std::vector<std::string> mediaUsers() {
    std::vector<std::string> users;
    const std::string user = userName();
    if (usableAsFolder(user)) {
        users.push_back(user);
    }
    // Under sudo the card is mounted for the user who ran it, not for root.
    const char* sudoUser = std::getenv("SUDO_USER");
    if (sudoUser != nullptr && usableAsFolder(sudoUser) && sudoUser != user) {
        users.emplace_back(sudoUser);
    }
    return users;
}

std::vector<std::string> defaultMediaRoots() {
    std::vector<std::string> roots;
    for (const std::string& user : mediaUsers()) {
        roots.push_back("/media/" + user);
        roots.push_back("/run/media/" + user);
    }
    roots.emplace_back("/media");
    return roots;
}

std::string cardFileIn(const std::string& mountPoint) {
    std::string path = mountPoint;
    const std::size_t parts = sizeof CARD_FILE_PARTS / sizeof CARD_FILE_PARTS[0];
    for (std::size_t part = 0; part < parts && !path.empty(); ++part) {
        // Each part is looked up in the path found so far, which keeps the stored spelling; a miss
        // gives "" and ends the loop.
        path = matchingEntry(path, CARD_FILE_PARTS[part], part + 1 == parts);
    }
    return path;
}

std::vector<std::string> findCardsIn(const char* mountTable, const std::vector<std::string>& roots,
                                     std::vector<std::string>* lookedIn) {
    std::vector<std::string> found;
    // getmntent reads the table's lines and decodes the escapes of their fields.
    std::FILE* table = setmntent(mountTable, "re");
    if (table == nullptr) {
        return found;
    }
    std::vector<std::string> seen;
    while (const mntent* entry = getmntent(table)) {
        const std::string mountPoint = entry->mnt_dir != nullptr ? entry->mnt_dir : "";
        if (mountPoint.empty() || !underRoot(mountPoint, roots) ||
            std::find(seen.begin(), seen.end(), mountPoint) != seen.end()) {
            continue;
        }
        seen.push_back(mountPoint);
        if (lookedIn != nullptr) {
            lookedIn->push_back(mountPoint);
        }
        std::string file = cardFileIn(mountPoint);
        if (!file.empty()) {
            found.push_back(std::move(file));
        }
    }
    endmntent(table);
    return found;
}

void searchCardsForTesting(const char* mountTable, const std::vector<std::string>& roots) {
    testMountTable = mountTable;
    testRoots = roots;
}

const char* const CARD_FILE_PATH = "DATA/PELNO/PELNO.INI";

int findCards() {
    lastRoots = testMountTable != nullptr ? testRoots : defaultMediaRoots();
    lastLookedIn.clear();
    lastFound = findCardsIn(testMountTable != nullptr ? testMountTable : MOUNT_TABLE, lastRoots, &lastLookedIn);
    return static_cast<int>(lastFound.size());
}

namespace {

const char* entryOf(const std::vector<std::string>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index].c_str() : nullptr;
}

}  // namespace

const char* foundCardPath(int index) { return entryOf(lastFound, index); }

int cardPlaceCount() { return static_cast<int>(lastLookedIn.size()); }

const char* cardPlace(int index) { return entryOf(lastLookedIn, index); }

int mediaFolderCount() { return static_cast<int>(lastRoots.size()); }

const char* mediaFolder(int index) { return entryOf(lastRoots, index); }
