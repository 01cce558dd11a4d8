// The card search on Windows over roots of the test's own: the file in any case, the
// roots that do not hold it passed over, a drive that is not there answered quietly.
#include "platform/windows/cardsearch.h"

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

}  // namespace
