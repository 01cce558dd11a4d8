#include "platform/posix/cardsearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A card: a folder holding the INI file under the names given (FAT keeps whatever case
// the device wrote).
void makeCard(const fs::path& mountPoint, const std::string& data = "DATA", const std::string& pelno = "PELNO",
              const std::string& ini = "PELNO.INI") {
    // The unnamed stream closes at the end of its statement, so the file is complete before a
    // search starts.
    fs::create_directories(mountPoint / data / pelno);
    std::ofstream(mountPoint / data / pelno / ini) << "[Pelno]\r\n[default]\r\n";
}

// A mount table line of /proc/self/mounts for a mount point, blanks escaped as there.
std::string mountLine(const std::string& mountPoint) {
    std::string escaped;
    for (const char c : mountPoint) {
        // The table separates its fields with blanks, so a blank in a path is written as its octal
        // code, and so is the backslash that starts an escape. "MY CARD\1" becomes
        // "MY\040CARD\1341".
        escaped += c == ' ' ? std::string("\\040") : c == '\\' ? std::string("\\134") : std::string(1, c);
    }
    return "/dev/sdb1 " + escaped + " vfat rw,nosuid,nodev,relatime,uid=1000 0 0\n";
}

class CardSearch : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration: dir has to come before the paths built
    // from it, and those before roots.
    TempDir dir;
    fs::path media = dir.path() / "media";
    fs::path userMedia = dir.path() / "media" / "alice";
    std::vector<std::string> roots{userMedia.string(), (dir.path() / "run/media/alice").string(), media.string()};

    // The table always starts with two mounts outside the media folders, which the search must
    // pass over in every test.
    std::vector<std::string> find(const std::string& table) {
        dir.write("mounts", "proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n" + table);
        return findCardsIn((dir.path() / "mounts").c_str(), roots);
    }
};

TEST_F(CardSearch, FindsTheFileInAnyLetterCase) {
    makeCard(userMedia / "CARD", "data", "Pelno", "pelno.ini");
    EXPECT_EQ(find(mountLine((userMedia / "CARD").string())),
              std::vector<std::string>{(userMedia / "CARD/data/Pelno/pelno.ini").string()});
}

TEST_F(CardSearch, DecodesTheEscapesOfTheMountTable) {
    // The backslash before the digit checks that \134 is decoded once and the 1 after it is kept
    // as a character.
    const fs::path card = userMedia / "MY CARD\\1";
    makeCard(card);
    EXPECT_EQ(find(mountLine(card.string())), std::vector<std::string>{(card / "DATA/PELNO/PELNO.INI").string()});
}

TEST_F(CardSearch, ListsEveryCardOnceInTheTablesOrder) {
    makeCard(userMedia / "B");
    makeCard(dir.path() / "run/media/alice/A");
    makeCard(media / "C");
    // B stands in the table twice and must appear once, at its first place.
    const std::string table = mountLine((userMedia / "B").string()) +
                              mountLine((dir.path() / "run/media/alice/A").string()) +
                              mountLine((userMedia / "B").string()) + mountLine((media / "C").string());
    EXPECT_EQ(find(table), (std::vector<std::string>{(userMedia / "B/DATA/PELNO/PELNO.INI").string(),
                                                     (dir.path() / "run/media/alice/A/DATA/PELNO/PELNO.INI").string(),
                                                     (media / "C/DATA/PELNO/PELNO.INI").string()}));
}

// The places looked in, for the message when no card is found: each mount point in the
// media folders once, with the file or without it, and nothing else.
TEST_F(CardSearch, NotesEveryMountPointLookedIn) {
    makeCard(userMedia / "CARD");
    fs::create_directories(userMedia / "EMPTY");
    const std::string table = mountLine((userMedia / "EMPTY").string()) + mountLine((dir.path() / "mnt").string()) +
                              mountLine((userMedia / "CARD").string()) + mountLine((userMedia / "EMPTY").string()) +
                              mountLine((media / "GONE").string());
    dir.write("mounts", table);
    std::vector<std::string> lookedIn;
    EXPECT_EQ(findCardsIn((dir.path() / "mounts").c_str(), roots, &lookedIn),
              std::vector<std::string>{(userMedia / "CARD/DATA/PELNO/PELNO.INI").string()});
    EXPECT_EQ(lookedIn, (std::vector<std::string>{(userMedia / "EMPTY").string(), (userMedia / "CARD").string(),
                                                  (media / "GONE").string()}));
}

// Only the media folders and their direct children count, and only what is mounted.
TEST_F(CardSearch, LooksOnlyAtMountPointsInTheMediaFolders) {
    // Each folder holds the file but fails one condition: the first is outside the media folders,
    // the second lies two levels below one, the third has no line in the table, and the fourth
    // only shares the beginning of its name with "media".
    makeCard(dir.path() / "mnt/usb");
    makeCard(userMedia / "CARD/deeper");
    makeCard(userMedia / "UNMOUNTED");
    makeCard(dir.path() / "mediaX/CARD");
    const std::string table = mountLine((dir.path() / "mnt/usb").string()) +
                              mountLine((userMedia / "CARD/deeper").string()) +
                              mountLine((dir.path() / "mediaX/CARD").string());
    EXPECT_TRUE(find(table).empty());
    // A table that cannot be opened gives an empty list.
    EXPECT_TRUE(findCardsIn((dir.path() / "no-such-table").c_str(), roots).empty());
}

TEST_F(CardSearch, PassesOverWhatIsNotTheFile) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*plant)(const fs::path& card);
    };
    const Case cases[] = {
        {"DATA is a file", [](const fs::path& card) { std::ofstream(card / "DATA") << "x"; }},
        {"PELNO.INI is a folder", [](const fs::path& card) { fs::create_directories(card / "DATA/PELNO/PELNO.INI"); }},
        {"DATA links to itself",
         [](const fs::path& card) { fs::create_directory_symlink(card / "DATA", card / "DATA"); }},
        {"DATA and PELNO link to each other",
         [](const fs::path& card) {
             // DATA leads to PELNO and PELNO back to DATA, so neither ever resolves to a folder.
             fs::create_directory_symlink(card / "PELNO", card / "DATA");
             fs::create_directory_symlink(card / "DATA", card / "PELNO");
         }},
        {"PELNO.INI links to nothing",
         [](const fs::path& card) {
             fs::create_directories(card / "DATA/PELNO");
             fs::create_symlink(card / "absent", card / "DATA/PELNO/PELNO.INI");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description doubles as the folder's name, so its blanks also pass through the
        // escapes of the table.
        const fs::path card = userMedia / c.what;
        fs::create_directories(card);
        c.plant(card);
        EXPECT_EQ(cardFileIn(card.string()), "");
        EXPECT_TRUE(find(mountLine(card.string())).empty());
    }
}

// A link from the card to itself is a cycle, but the path has a fixed length: it is
// followed like any folder, and the search ends.
TEST_F(CardSearch, FollowsALinkThatLeadsBackToTheCard) {
    const fs::path card = userMedia / "CARD";
    fs::create_directories(card / "PELNO");
    std::ofstream(card / "PELNO/pelno.ini") << "[Pelno]\r\n";
    fs::create_directory_symlink(card, card / "Data");
    // Data leads back to the card, so Data/PELNO is the card's own PELNO folder. The answer keeps
    // the link's name in the path and is not resolved to the shorter one.
    EXPECT_EQ(cardFileIn(card.string()), (card / "Data/PELNO/pelno.ini").string());
}

TEST(CardSearchRoots, AreTheUsersMediaFoldersThenMedia) {
    const std::vector<std::string> roots = defaultMediaRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.back(), "/media");
    if (roots.size() == 3) {
        // rfind from position 0 can match only at the very start, which makes this a test for the
        // prefix. The second root is the first with "/run" in front.
        EXPECT_EQ(roots[0].rfind("/media/", 0), 0U);
        EXPECT_EQ(roots[1], "/run" + roots[0]);
    }
}

// The environment's user names for a test, put back as they were at its end.
class MediaUsers : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : NAMES) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value != nullptr, value != nullptr ? value : "");
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(NAMES); ++i) {
            set(NAMES[i], saved_[i].first ? saved_[i].second.c_str() : nullptr);
        }
    }
    static void set(const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

private:
    static constexpr const char* NAMES[] = {"USER", "LOGNAME", "SUDO_USER"};
    std::vector<std::pair<bool, std::string>> saved_;
};

// Under sudo the user who ran it is looked for too, after the user's own name; a name
// that would leave the media folders is passed over.
TEST_F(MediaUsers, AreTheUserThenTheOneWhoRanSudo) {
    const struct {
        const char* user;
        const char* sudoUser;
        std::vector<std::string> users;
    } cases[] = {
        {"alice", nullptr, {"alice"}}, {"root", "alice", {"root", "alice"}}, {"alice", "alice", {"alice"}},
        {"root", "", {"root"}},        {"root", "../etc", {"root"}},         {"root", "..", {"root"}},
        {".", "alice", {"alice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + (c.sudoUser != nullptr ? c.sudoUser : "(none)"));
        set("USER", c.user);
        set("SUDO_USER", c.sudoUser);
        EXPECT_EQ(mediaUsers(), c.users);
    }
    set("USER", "root");
    set("SUDO_USER", "alice");
    EXPECT_EQ(defaultMediaRoots(), (std::vector<std::string>{"/media/root", "/run/media/root", "/media/alice",
                                                             "/run/media/alice", "/media"}));
}

}  // namespace

// Without $USER and $LOGNAME the user's name comes from the account file: the entry whose
// third field is the user id, as a whole number (not a prefix of it), past lines that are
// not entries.
TEST(CardSearchRoots, TheAccountNameIsTheEntryOfTheUserId) {
    TempDir dir;
    dir.write("passwd",
              "root:x:0:0:root:/root:/bin/bash\n"
              "\n"
              "# a comment\n"
              "broken\n"
              ":x:1000:1000::/:/bin/sh\n"
              "wrong:x:10a:10::/:/bin/sh\n"
              "carol:x:100:100::/home/carol:/bin/sh\n"
              "alice:x:1000:1000:Alice:/home/alice:/bin/bash\n"
              "bob:x:1000:1000::/home/bob:/bin/sh\n"
              "dave:x:4294967294:65534::/:/bin/sh");
    const std::string file = (dir.path() / "passwd").string();
    const struct {
        unsigned long uid;
        const char* name;
    } cases[] = {{0, "root"}, {1000, "alice"}, {100, "carol"}, {4294967294UL, "dave"}, {10, ""}, {1, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(accountNameIn(file.c_str(), c.uid), c.name) << c.uid;
    }
    EXPECT_EQ(accountNameIn((dir.path() / "none").c_str(), 0), "");
}
