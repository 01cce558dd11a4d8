// The card search on Windows over roots of the test's own: the file in any case, the
// roots that do not hold it passed over, a drive that is not there answered quietly.
#include "platform/windows/cardsearch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include "platform/cardsearch.h"
#include "platform/hosted/cardplaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::wstring rootOf(const fs::path& folder) { return folder.wstring() + L"\\"; }

TEST(WindowsCardSearch, FindsTheFileInAnyCaseOnEachRootThatHoldsIt) {
    TempDir dir;
    for (const char* inside : {"cardA/Data/pelno", "cardC/DATA/PELNO", "fileData", "iniFolder/DATA/PELNO/PELNO.INI"}) {
        fs::create_directories(dir.path() / inside);
    }
    dir.write("cardA/Data/pelno/PELNO.ini", "[Pelno]\r\n");
    dir.write("cardC/DATA/PELNO/pelno.ini", "[Pelno]\r\n");
    dir.write("fileData/DATA", "not a folder");
    const std::vector<std::string> found =
        findCardsOnRoots({rootOf(dir.path() / "cardA"), rootOf(dir.path() / "fileData"), L"Q:\\",
                          rootOf(dir.path() / "iniFolder"), rootOf(dir.path() / "cardC")});
    EXPECT_EQ(found, (std::vector<std::string>{(dir.path() / "cardA").string() + "\\Data\\pelno\\PELNO.ini",
                                               (dir.path() / "cardC").string() + "\\DATA\\PELNO\\pelno.ini"}));
}

// The folder through drive Z:, which wine maps to the root of the Linux file system: a
// second drive letter for the folder of drive C:. Empty where that is not wine.
std::wstring rootThroughDriveZ(const fs::path& folder) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName == nullptr ? nullptr : unixName(folder.wstring().c_str());
    if (name == nullptr) {
        return L"";
    }
    std::wstring z = L"Z:";
    for (const char* c = name; *c != '\0'; ++c) {
        z += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    }
    HeapFree(GetProcessHeap(), 0, name);
    return z + L"\\";
}

// One card reached through two drive letters is found once, under the first.
TEST(WindowsCardSearch, OneCardThroughTwoDriveLettersIsFoundOnce) {
    TempDir dir;
    fs::create_directories(dir.path() / "card/DATA/PELNO");
    fs::create_directories(dir.path() / "other/DATA/PELNO");
    dir.write("card/DATA/PELNO/PELNO.INI", "[Pelno]\r\n");
    dir.write("other/DATA/PELNO/PELNO.INI", "[Pelno]\r\n");
    const std::wstring throughZ = rootThroughDriveZ(dir.path() / "card");
    if (throughZ.empty()) {
        GTEST_SKIP() << "no second drive for the folder outside wine";
    }
    const std::vector<std::string> found =
        findCardsOnRoots({rootOf(dir.path() / "card"), throughZ, rootOf(dir.path() / "other")});
    EXPECT_EQ(found, (std::vector<std::string>{(dir.path() / "card").string() + "\\DATA\\PELNO\\PELNO.INI",
                                               (dir.path() / "other").string() + "\\DATA\\PELNO\\PELNO.INI"}));
}

// The places looked in are every drive's root, for the message when no card is found.
TEST(WindowsCardSearch, NotesEveryDriveLookedOn) {
    findCards();
    const std::vector<std::wstring> roots = driveRoots();
    ASSERT_EQ(cardPlaceCount(), static_cast<int>(roots.size()));
    for (int place = 0; place < cardPlaceCount(); ++place) {
        EXPECT_EQ(cardPlace(place), std::string(1, static_cast<char>(roots[place][0])) + ":\\") << place;
    }
    EXPECT_EQ(cardPlace(cardPlaceCount()), nullptr);
    EXPECT_EQ(mediaFolderCount(), 0);
}

}  // namespace
