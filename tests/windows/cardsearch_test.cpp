// The card search on Windows over roots of the test's own: the file in any case, the
// roots that do not hold it passed over, a drive that is not there answered quietly.
#include "platform/windows/cardsearch.h"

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
