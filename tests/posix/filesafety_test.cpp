// What the program promises about the user's files on a POSIX system, with real files
// and, where it takes another user, a child process that becomes one.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "config/configplace.h"
#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/posix/fileplace.h"
#include "platform/screen.h"
#include "platform/terminal/termrestore.h"
#include "platform/textfile.h"
#include "posix/child_run.h"
#include "support/scripted_keys.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

namespace {

constexpr const char* INI = "pelno.ini";
constexpr const char* BACKUP = "pelnocfg.tmp";
const std::string INI_TEXT = "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\n\r\n";
// What a save of the configuration read from INI_TEXT writes, with LogFile set.
const std::string SAVED_TEXT = "[Pelno]\r\nLogFile=saved\r\n\r\n[default]\r\n\r\n";

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr uid_t OTHER_USER = 1234;
constexpr gid_t SHARED_GROUP = 2000;

using ConfigurationPtr = std::unique_ptr<Configuration, void (*)(Configuration*)>;

// Loads from the current directory; what it printed goes to *console when given.
ConfigurationPtr loadQuietly(std::string* console = nullptr) {
    resetScreen();
    std::string ignored;
    setTestTranscript(console != nullptr ? console : &ignored);
    ConfigurationPtr configuration(loadConfiguration(), freeConfiguration);
    setTestTranscript(nullptr);
    return configuration;
}

// Saves, with what it printed, line ends and all.
int saveWithConsole(const Configuration& configuration, std::string& console) {
    setTestTranscript(&console);
    const int saved = saveConfiguration(&configuration);
    setTestTranscript(nullptr);
    return saved;
}

struct stat statOf(const char* name) {
    struct stat info {};
    EXPECT_EQ(lstat(name, &info), 0) << name;
    return info;
}

// Runs body in a forked child as the given user, with the given groups, and answers
// what body answers; the child's death or failure to change user is a test failure.
std::string asUser(uid_t user, gid_t group, const std::vector<gid_t>& groups,
                   const std::function<std::string()>& body) {
    return runInChild([&] {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(group) != 0 || setuid(user) != 0) {
            _exit(2);
        }
        return body();
    });
}

// A second pelnocfg, in a child process, loading FILE (operand; nullptr: the file the
// first found): "kept out" where it found the file in use and loaded nothing, else "got
// in", then what it printed.
std::string secondEditorLoads(const char* operand) {
    return asUser(0, 0, {}, [operand] {
        if (operand != nullptr) {
            configFileOperand = operand;
        }
        std::string console;
        bool inUse = false;
        resetScreen();
        setTestTranscript(&console);
        const ConfigurationPtr loaded(loadConfiguration(&inUse), freeConfiguration);
        setTestTranscript(nullptr);
        return std::string(inUse && loaded == nullptr ? "kept out" : "got in") + console;
    });
}

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root, to act as other users";
        }
        configPathIndex = 1;
        dir.write(INI, INI_TEXT);
    }
    void TearDown() override { releaseFileLock(); }

    TempDir dir;
};

// ---- The backup ----

// The backup never shows more than the file: the same permission bits at most, and the
// group's only for the file's own group (a user who is not in it cannot give the backup
// that group, so the group's bits go).
TEST_F(FileSafety, TheBackupShowsNoMoreThanTheFileRead) {
    struct Case {
        const char* what;
        uid_t user;
        mode_t iniMode;
        gid_t iniGroup;
        mode_t backupMode;
        gid_t backupGroup;
    };
    const Case cases[] = {
        {"root, a private file", 0, 0600, 0, 0600, 0},
        {"root, a file of a group", 0, 0640, SHARED_GROUP, 0640, SHARED_GROUP},
        {"a user, a file readable by all", NOBODY, 0644, NOGROUP, 0644, NOGROUP},
        {"a user outside the file's group", NOBODY, 0640, SHARED_GROUP, 0600, NOGROUP},
    };
    chmod(dir.path().c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(BACKUP);
        ASSERT_EQ(chown(INI, c.user, c.iniGroup), 0);
        ASSERT_EQ(chmod(INI, c.iniMode), 0);
        const std::string loaded = asUser(c.user, c.user == 0 ? 0 : NOGROUP, {}, [] {
            const ConfigurationPtr configuration = loadQuietly();
            return std::string(configuration != nullptr ? "loaded" : "failed");
        });
        EXPECT_EQ(loaded, "loaded");
        const struct stat backup = statOf(BACKUP);
        EXPECT_EQ(backup.st_mode & 07777, c.backupMode);
        EXPECT_EQ(backup.st_uid, c.user);
        EXPECT_EQ(backup.st_gid, c.backupGroup);
        EXPECT_EQ(dir.read(BACKUP), INI_TEXT);
    }
}

// A backup that another user left, readable by all, is never filled: it is removed and
// a new one made, or the load is refused when the directory does not allow that.
TEST_F(FileSafety, ABackupOfAnotherUserIsNeverFilled) {
    struct Case {
        const char* what;
        uid_t user;
        mode_t directoryMode;
        mode_t plantedMode;
        const char* console;  // what follows "Trying pelno.ini..."; empty: the load succeeds
    };
    const Case cases[] = {
        {"root", 0, 0755, 0666, ""},
        {"a user who may not write it", NOBODY, 0777, 0644, ""},
        {"a user in a sticky directory", NOBODY, 01777, 0666,
         "\r\n\r\nError creating Temp File:\r\n: Operation not permitted\r\n{}/pelnocfg.tmp cannot be made.\r\n"
         "Start pelnocfg from a directory you can write.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(BACKUP, "theirs");
        std::filesystem::remove("kept");
        std::filesystem::create_hard_link(BACKUP, "kept");  // what its owner still sees
        ASSERT_EQ(chown(BACKUP, OTHER_USER, OTHER_USER), 0);
        ASSERT_EQ(chmod(BACKUP, c.plantedMode), 0);
        ASSERT_EQ(chown(INI, c.user, c.user), 0);
        ASSERT_EQ(chmod(INI, 0600), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), c.directoryMode), 0);
        const std::string console = asUser(c.user, c.user, {}, [] {
            std::string printed;
            const ConfigurationPtr configuration = loadQuietly(&printed);
            return configuration != nullptr ? std::string() : printed.substr(printed.rfind("pelno.ini...") + 12);
        });
        std::string expected = c.console;
        if (const std::size_t at = expected.find("{}"); at != std::string::npos) {
            expected.replace(at, 2, dir.path().string());
        }
        EXPECT_EQ(console, expected);
        EXPECT_EQ(dir.read("kept"), "theirs");
        if (console.empty()) {
            EXPECT_EQ(dir.read(BACKUP), INI_TEXT);
            EXPECT_EQ(statOf(BACKUP).st_uid, c.user);
            EXPECT_EQ(statOf(BACKUP).st_mode & 07777, 0600U);
        } else {
            EXPECT_EQ(dir.read(BACKUP), "theirs");
        }
    }
}

// Two editors started in one directory on two files: the second keeps out of the
// first one's backup, touching nothing, and says whose backup it is and what to do; the
// first one's backup and save are as they were.
TEST_F(FileSafety, ASecondEditorInTheDirectoryKeepsOutOfTheBackup) {
    std::filesystem::create_directory("b");
    dir.write("b/pelno.ini", "[Pelno]\r\nLogFile=b\r\n\r\n[default]\r\n");
    const ConfigurationPtr configuration = loadQuietly();
    ASSERT_NE(configuration, nullptr);

    const std::string second = secondEditorLoads("b/pelno.ini");
    EXPECT_EQ(second, "kept out\r\nOpening Config File\r\nTrying b/pelno.ini...\r\n\r\nError: " +
                          (dir.path() / BACKUP).string() +
                          " is in use by another pelnocfg.\r\nStart pelnocfg from another directory.\r\n");
    EXPECT_EQ(dir.read(BACKUP), INI_TEXT);
    EXPECT_TRUE(dir.exists("b/pelno.ini"));
    EXPECT_FALSE(dir.exists("b/pelnocfg.tmp"));

    std::snprintf(configuration->logFile, sizeof configuration->logFile, "saved");
    ASSERT_EQ(saveConfiguration(configuration.get()), 1);
    EXPECT_EQ(dir.read(INI), SAVED_TEXT);
    EXPECT_EQ(dir.read(BACKUP), INI_TEXT);

    // Once the first editor is done, the backup is free again.
    releaseFileLock();
    const std::string third = asUser(0, 0, {}, [] {
        configFileOperand = "b/pelno.ini";
        const ConfigurationPtr loaded = loadQuietly();
        releaseFileLock();
        return std::string(loaded != nullptr ? "got in" : "kept out");
    });
    EXPECT_EQ(third, "got in");
    EXPECT_EQ(dir.read(BACKUP), "[Pelno]\r\nLogFile=b\r\n\r\n[default]\r\n");
}

// ---- Where a save goes ----

// A file, link or change that another program put where the file was read, after the
// load. The save asks first: unasked it writes nothing; agreed, it replaces the entry
// at that name without following it, and the file in place afterwards is locked.
TEST_F(FileSafety, ASaveReplacesOnlyTheFileReadAndAsksAboutAnyChange) {
    struct Case {
        const char* what;
        void (*change)();
        const char* inPlace;  // what stands at the INI's name after the change
    };
    const Case cases[] = {
        {"text appended in place",
         [] {
             std::FILE* file = std::fopen(INI, "ab");
             std::fputs("[other]\r\n", file);
             std::fclose(file);
         },
         "[Pelno]\r\nLogFile=\r\n\r\n[default]\r\n\r\n[other]\r\n"},
        {"rewritten in place, the same size, at another time",
         [] {
             std::FILE* file = std::fopen(INI, "r+b");
             std::fputs("[PELNO]", file);
             std::fclose(file);
             const timeval earlier[2] = {{1000000000, 0}, {1000000000, 0}};
             utimes(INI, earlier);
         },
         "[PELNO]\r\nLogFile=\r\n\r\n[default]\r\n\r\n"},
        {"rewritten in place, the same size, its times put back",
         [] {
             struct stat before {};
             stat(INI, &before);
             usleep(20000);  // past the tick of the clock that stamps the change time
             std::FILE* file = std::fopen(INI, "r+b");
             std::fputs("[PELNO]", file);
             std::fclose(file);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, INI, times, 0);
         },
         "[PELNO]\r\nLogFile=\r\n\r\n[default]\r\n\r\n"},
        {"another file renamed over it",
         [] {
             std::FILE* file = std::fopen("other.ini", "wb");
             std::fputs("other", file);
             std::fclose(file);
             std::filesystem::rename("other.ini", INI);
         },
         "other"},
        {"a link to another file put in its place",
         [] {
             std::filesystem::remove(INI);
             std::filesystem::create_symlink("victim", INI);
         },
         "precious"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(INI, INI_TEXT);
        dir.write("victim", "precious");
        ConfigurationPtr configuration = loadQuietly();
        ASSERT_NE(configuration, nullptr);
        std::snprintf(configuration->logFile, sizeof configuration->logFile, "saved");
        EXPECT_FALSE(editedFileChanged());
        c.change();
        EXPECT_TRUE(editedFileChanged());

        std::string console;
        EXPECT_EQ(saveWithConsole(*configuration, console), 0);
        EXPECT_EQ(console, "\r\nSaving configuration...\r\nError removin Config File:\r\n: Stale file handle\r\n");
        EXPECT_EQ(dir.read(INI), c.inPlace);

        acceptEditedFileChange();
        EXPECT_FALSE(editedFileChanged());
        ASSERT_EQ(saveConfiguration(configuration.get()), 1);
        EXPECT_FALSE(std::filesystem::is_symlink(INI));
        EXPECT_EQ(dir.read(INI), SAVED_TEXT);
        EXPECT_EQ(dir.read("victim"), "precious");
        EXPECT_EQ(dir.read(BACKUP), INI_TEXT);
        const int other = open(INI, O_RDONLY);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the file in place is not locked";
        close(other);
        releaseFileLock();
        std::filesystem::remove(INI);
    }
}

// FAT keeps modification times in 2-second steps and no change time of its own: a look
// within the step of the last modification cannot tell a later change of the same size.
TEST(FileStamps, FatStepsHideAChangeOnlyWithinTheirStep) {
    constexpr long FAT = 0x4d44;
    constexpr long EXT4 = 0xef53;
    const struct timespec modified { 1000, 0 };
    const struct {
        long fileSystem;
        time_t lookedAfter;
        bool canMiss;
    } cases[] = {{FAT, 0, true},   {FAT, 1, true},  {FAT, 2, true},   {FAT, 3, false},
                 {FAT, 60, false}, {FAT, -5, true}, {EXT4, 0, false}, {EXT4, -5, false}};
    for (const auto& c : cases) {
        const struct timespec looked { modified.tv_sec + c.lookedAfter, 500000000 };
        EXPECT_EQ(stampsCanMissAChange(c.fileSystem, modified, looked), c.canMiss)
            << std::hex << c.fileSystem << std::dec << " looked " << c.lookedAfter << " s after";
    }
}

// A link read at load is resolved then: retargeted later, the save still goes to the
// file that was read, never to the link's new target.
TEST_F(FileSafety, ALinkRetargetedAfterTheLoadIsNotWrittenThrough) {
    std::filesystem::remove(INI);
    std::filesystem::create_directory("real");
    dir.write("real/pelno.ini", INI_TEXT);
    dir.write("victim", "precious");
    std::filesystem::create_symlink("real/pelno.ini", INI);
    ConfigurationPtr configuration = loadQuietly();
    ASSERT_NE(configuration, nullptr);
    std::snprintf(configuration->logFile, sizeof configuration->logFile, "saved");
    std::filesystem::remove(INI);
    std::filesystem::create_symlink("victim", INI);

    EXPECT_FALSE(editedFileChanged());
    ASSERT_EQ(saveConfiguration(configuration.get()), 1);
    EXPECT_EQ(dir.read("real/pelno.ini"), SAVED_TEXT);
    EXPECT_EQ(dir.read("victim"), "precious");
    EXPECT_EQ(std::filesystem::read_symlink(INI), "victim");
}

// A second pelnocfg keeps out while the first edits, also after another program put a
// new file in place by renaming it over the one the first one locked.
TEST_F(FileSafety, ASecondEditorKeepsOutAfterARenameInPlace) {
    const ConfigurationPtr configuration = loadQuietly();
    ASSERT_NE(configuration, nullptr);
    dir.write("new.ini", INI_TEXT);
    std::filesystem::rename("new.ini", INI);

    const std::string second = secondEditorLoads(nullptr);
    EXPECT_EQ(second.substr(0, 8), "kept out");
    EXPECT_NE(second.find("Error: Config File is being edited\r\nby another pelnocfg!"), std::string::npos) << second;
}

// A user keeps the file's group where they belong to it; elsewhere the save still
// succeeds, in the user's own group.
TEST_F(FileSafety, ASaveByAUserKeepsTheGroupTheyBelongTo) {
    struct Case {
        const char* what;
        std::vector<gid_t> groups;
        gid_t savedGroup;
    };
    const Case cases[] = {
        {"a member of the file's group", {SHARED_GROUP}, SHARED_GROUP},
        {"not a member", {}, NOGROUP},
    };
    chmod(dir.path().c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(INI, INI_TEXT);
        ASSERT_EQ(chown(INI, NOBODY, SHARED_GROUP), 0);
        ASSERT_EQ(chmod(INI, 0660), 0);
        std::filesystem::remove(BACKUP);
        const std::string saved = asUser(NOBODY, NOGROUP, c.groups, [] {
            const ConfigurationPtr configuration = loadQuietly();
            return std::to_string(configuration != nullptr ? saveConfiguration(configuration.get()) : -1);
        });
        EXPECT_EQ(saved, "1");
        const struct stat info = statOf(INI);
        EXPECT_EQ(info.st_gid, c.savedGroup);
        EXPECT_EQ(info.st_mode & 07777, 0660U);
    }
}

// A user who may write another user's file saves it as that user's: in a directory of
// their shared group, the text goes over the file in place, and its owner, group, mode
// and identity stay, so its owner still reads it.
TEST_F(FileSafety, ASaveByAUserKeepsTheOwnerOfAnotherUsersFile) {
    constexpr uid_t WRITER = 42001;
    constexpr uid_t OWNER = 42002;
    // Longer than what the save writes: the file is cut to the new text.
    const std::string original = INI_TEXT + "; a comment that the save drops, longer than what it adds\r\n";
    dir.write(INI, original);
    ASSERT_EQ(chown(dir.path().c_str(), 0, SHARED_GROUP), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 02775), 0);
    ASSERT_EQ(chown(INI, OWNER, SHARED_GROUP), 0);
    ASSERT_EQ(chmod(INI, 0660), 0);
    const struct stat before = statOf(INI);
    const std::string saved = asUser(WRITER, WRITER, {SHARED_GROUP}, [] {
        const ConfigurationPtr configuration = loadQuietly();
        if (configuration == nullptr) {
            return std::string("not loaded");
        }
        std::snprintf(configuration->logFile, sizeof configuration->logFile, "saved");
        std::string console;
        const int outcome = saveWithConsole(*configuration, console);
        return std::to_string(outcome) + console + "|" + (editedFileChanged() ? "changed" : "as saved");
    });
    EXPECT_EQ(saved, "1\r\nSaving configuration...OK!\r\n|as saved");
    const struct stat after = statOf(INI);
    EXPECT_EQ(after.st_uid, OWNER);
    EXPECT_EQ(after.st_gid, SHARED_GROUP);
    EXPECT_EQ(after.st_mode & 07777, 0660U);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.read(INI), SAVED_TEXT);
    EXPECT_EQ(dir.read(BACKUP), original);
    // The owner, in no group of the file's, reads what was saved.
    EXPECT_EQ(asUser(OWNER, OWNER, {},
                     [] {
                         std::string text(256, '\0');
                         const int fd = open(INI, O_RDONLY);
                         const ssize_t got = fd >= 0 ? read(fd, text.data(), text.size()) : -1;
                         close(fd);
                         return got >= 0 ? text.substr(0, static_cast<std::size_t>(got)) : std::string("unreadable");
                     }),
              SAVED_TEXT);
}

// ---- What killed saves leave ----

// A process id that no process has now: a child's that has ended.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

// The new files of killed saves of this file go at the next start: names of exactly
// the form a save gives, whose process is gone. A user's own file named like an old
// one, a live process's, another user's, a link or a directory stays.
TEST_F(FileSafety, AStartRemovesWhatKilledSavesOfTheFileLeft) {
    const std::string dead = std::to_string(endedProcess());
    const std::string gone = ".pelno.ini.pelnocfg-" + dead + ".new";
    const std::string kept[] = {
        "pelno.ini.20261230.new",  // the user's dated copy
        "pelno.ini." + dead + ".new",
        ".pelno.ini.pelnocfg-1.new",  // a process that runs
        ".pelno.ini.pelnocfg-0" + dead + ".new",
        ".pelno.ini.pelnocfg-" + dead + ".new.old",
        ".pelno.ini.pelnocfg-.new",
        ".other.ini.pelnocfg-" + dead + ".new",
        "pelno.ini.pelnocfg-" + dead + ".new",
    };
    dir.write("victim", "precious");
    dir.write(gone, "left");
    for (const std::string& name : kept) {
        dir.write(name, "left");
    }
    const std::string othersName = ".pelno.ini.pelnocfg-" + std::to_string(endedProcess()) + ".new";
    const std::string linkName = ".pelno.ini.pelnocfg-" + std::to_string(endedProcess()) + ".new";
    const std::string folderName = ".pelno.ini.pelnocfg-" + std::to_string(endedProcess()) + ".new";
    dir.write(othersName, "left");
    ASSERT_EQ(chown(othersName.c_str(), OTHER_USER, OTHER_USER), 0);
    std::filesystem::create_symlink("victim", linkName);
    std::filesystem::create_directory(folderName);

    const ConfigurationPtr configuration = loadQuietly();
    ASSERT_NE(configuration, nullptr);
    EXPECT_FALSE(dir.exists(gone));
    for (const std::string& name : kept) {
        EXPECT_EQ(dir.read(name), "left") << name;
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(othersName)));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(linkName)));
    EXPECT_TRUE(std::filesystem::is_directory(folderName));
    EXPECT_EQ(dir.read("victim"), "precious");
}

// ---- The run ----

// Banner Enter, Escape in the list and Enter on "Save".
const std::vector<DosKey> toSave = {KEY_ENTER_KEY, KEY_ESCAPE_KEY, KEY_ENTER_KEY};

std::string promptRow(int row) {
    std::string text(screenRowText(row));
    return text.substr(3, 37);
}

// Another program changes the file while the list is open: Save asks; "No" goes back to
// the list with nothing written and the backup kept, "Yes" saves.
TEST_F(FileSafety, SaveAsksBeforeOverwritingAChangedFile) {
    const std::string changed = INI_TEXT + "[other]\r\n";
    std::vector<std::string> questions;
    std::string listAfterNo;
    std::size_t key = 0;
    ScriptedKeys keys([&] {
        if (key == 1) {  // the list is open
            dir.write(INI, changed);
        }
        if (key == 3 || key == 7) {  // the question waits for its answer
            questions.push_back(promptRow(22) + "|" + promptRow(23));
        }
        if (key == 5 && dir.read(INI) == changed && dir.read(BACKUP) == INI_TEXT) {
            listAfterNo = promptRow(22);
        }
        ++key;
    });
    // Save, then Right and Enter for "No"; Save again, and Enter for "Yes"; the last key.
    keys.press(toSave).press(
        {KEY_RIGHT_ARROW, KEY_ENTER_KEY, KEY_ESCAPE_KEY, KEY_ENTER_KEY, KEY_ENTER_KEY, keyChar('x')});
    runSession();

    const std::string question = "Config File was changed! Overwrite?  |                              Yes No ";
    EXPECT_EQ(questions, (std::vector<std::string>{question, question}));
    EXPECT_EQ(listAfterNo, "UP/DOWN Select ENTER Create New      ") << "not back in the list, or the file was touched";
    EXPECT_EQ(dir.read(INI), INI_TEXT);
    EXPECT_FALSE(dir.exists(BACKUP));
}

// A termination signal that comes while the file is saved ends the program only once
// the save is done and the backup deleted.
TEST_F(FileSafety, ASignalDuringTheSaveWaitsForTheBackupToGo) {
    dir.write(INI, "[pelno]\r\n[default]\r\n");
    const pid_t child = fork();
    if (child == 0) {
        installSignalHandlers();
        setConsoleTranscript(
            [](const char* bytes, std::size_t length, void*) {
                if (std::string(bytes, length).find("Saving configuration") != std::string::npos) {
                    raise(SIGTERM);
                }
            },
            nullptr);
        ScriptedKeys keys;
        keys.press(toSave).add(keyChar('x'));
        runSession();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(dir.read(INI), INI_TEXT);
    EXPECT_FALSE(dir.exists(BACKUP));
}

}  // namespace
