// The reader against what only POSIX means make: a planted link, a FIFO or a device at
// the file's or the backup's place, another process's lock, a file size limit; and the
// first place of the search as the ordinary name it is here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/posix/cardsearch.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "posix/child_run.h"
#include "support/backup_text.h"
#include "support/expected.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

namespace {

using namespace std::string_literals;

TEST(Reader, ReadsTheFirstPlaceWhenItOpens) {
    // On this system the first place is an ordinary name in the current directory.
    TempDir dir;
    dir.write("C:\\data\\pelno\\pelno.ini", "[Pelno]\nLogFile=first\n[default]\n");
    dir.write(INI, "[Pelno]\nLogFile=second\n[default]\n");
    configPathIndex = 1;
    const Loaded loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    EXPECT_EQ(configPathIndex, 0);
    EXPECT_STREQ(loaded.configuration->logFile, "first");
    // There is no "Trying pelno.ini..." here: the search stops at the first place that opens.
    EXPECT_EQ(loaded.console, "\r\nOpening Config File\r\nTrying C:\\data\\pelno\\pelno.ini..." + PARSING + "OK!\r\n");
}

const std::string NOT_FOUND =
    "\r\n\r\nError: Cannot find/open Config File!\r\nPut pelno.ini into one of the places\r\nabove and restart.\r\n";
const std::string NAME_IT = expectedText("name_the_file", "pelnocfg") + "\r\n";

// With no file anywhere, the message goes on to say where the card was looked for:
// each medium's mount point in the media folders, or the folders when nothing is
// mounted there; then how to name the file. No backup is made.
TEST(Reader, NoFileFoundNamesTheCardsPlacesAndTheCommandLine) {
    struct Case {
        const char* what;
        const char* mounts;  // the mount table's lines
        std::string after;   // what follows the message of the file not found
    };
    const std::vector<std::string> roots = {"/media/alice", "/run/media/alice", "/media"};
    const Case cases[] = {
        {"nothing mounted there", "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /mnt/card vfat rw 0 0\n",
         expectedText("no_medium") + "\r\n  /media/alice\r\n  /run/media/alice\r\n  /media\r\n"s + NAME_IT},
        {"media without the file",
         "/dev/sdb1 /media/alice/USB\\040STICK vfat rw 0 0\n/dev/sdc1 /media/DISK vfat rw 0 0\n"
         "/dev/sdb1 /media/alice/USB\\040STICK vfat rw 0 0\n/dev/sdd1 /media/alice/a/b vfat rw 0 0\n",
         expectedText("no_card", "DATA/PELNO/PELNO.INI") + "\r\n  /media/alice/USB STICK\r\n  /media/DISK\r\n" +
             NAME_IT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("mounts", c.mounts);
        const std::string table = (dir.path() / "mounts").string();
        searchCardsForTesting(table.c_str(), roots);
        const Loaded loaded = load();
        searchCardsForTesting(nullptr);
        EXPECT_EQ(loaded.configuration, nullptr);
        EXPECT_EQ(loaded.console, SEARCH + NOT_FOUND + c.after);
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }
}

// The FILE named on the command line is the one place: the search list is not tried,
// and a named file that is not there is the not-found case.
TEST(Reader, TheFileNamedIsTheOnePlaceSearched) {
    TempDir dir;
    dir.write(INI, "[Pelno]\nLogFile=listed\n[default]\n");
    dir.write("named.ini", "[Pelno]\nLogFile=named\n[default]\n");
    configFileOperand = "named.ini";
    const Loaded found = load();
    ASSERT_NE(found.configuration, nullptr) << found.console;
    EXPECT_STREQ(found.configuration->logFile, "named");
    EXPECT_EQ(found.console, "\r\nOpening Config File\r\nTrying named.ini..." + PARSING + "OK!\r\n");
    EXPECT_STREQ(configFilePath(), "named.ini");
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), "[Pelno]\r\nLogFile=named\r\n[default]\r\n");

    // A FILE named that does not open: the message, then the system's reason.
    std::filesystem::remove(dir.path() / BACKUP_FILE_NAME);
    std::filesystem::create_symlink("loop.ini", "loop.ini");
    const struct {
        const char* file;
        const char* reason;
    } missingCases[] = {{"absent.ini", "No such file or directory"},
                        {"named.ini/pelno.ini", "Not a directory"},
                        {"loop.ini", "Too many levels of symbolic links"}};
    for (const auto& c : missingCases) {
        SCOPED_TRACE(c.file);
        configFileOperand = c.file;
        const Loaded missing = load();
        configFileOperand = nullptr;
        EXPECT_EQ(missing.configuration, nullptr);
        EXPECT_EQ(missing.console, "\r\nOpening Config File\r\nTrying "s + c.file + "..." + NOT_FOUND + c.file + ": " +
                                       c.reason + "\r\n");
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }

    // Without a FILE the search list holds again, and the writer's place with it.
    const Loaded listed = load();
    ASSERT_NE(listed.configuration, nullptr) << listed.console;
    EXPECT_STREQ(configFilePath(), INI);
}

// ---- Failures of the system ----

// Anything but a regular file at the backup's name is refused before a byte is
// written: a planted link would otherwise have the file it names overwritten. So is
// the file being read, when the INI file is a link to the backup's name.
TEST(Reader, ReportsABackupThatCannotBeCreated) {
    struct Case {
        const char* what;
        void (*plant)();
        const char* systemText;
    };
    const Case cases[] = {
        {"a directory", [] { std::filesystem::create_directory(BACKUP_FILE_NAME); }, "Is a directory"},
        {"a link to a file", [] { std::filesystem::create_symlink("victim", BACKUP_FILE_NAME); },
         "Too many levels of symbolic links"},
        {"a link to nothing", [] { std::filesystem::create_symlink("absent", BACKUP_FILE_NAME); },
         "Too many levels of symbolic links"},
        {"a FIFO", [] { mkfifo(BACKUP_FILE_NAME, 0600); }, "No such device or address"},
        {"a hard link", [] { std::filesystem::create_hard_link("victim", BACKUP_FILE_NAME); }, "Too many links"},
        {"the file read",
         [] {
             std::filesystem::rename(INI, BACKUP_FILE_NAME);
             std::filesystem::create_symlink(BACKUP_FILE_NAME, INI);
         },
         "Device or resource busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(INI, "[Pelno]\n[default]\n");
        dir.write("victim", "precious");
        c.plant();
        const Loaded loaded = load();
        EXPECT_EQ(loaded.configuration, nullptr);
        EXPECT_EQ(loaded.console, SEARCH + "\r\n\r\nError creating Temp File:\r\n: " + c.systemText + "\r\n" +
                                      (dir.path() / BACKUP_FILE_NAME).string() +
                                      " cannot be made.\r\nStart pelnocfg from a directory you can write.\r\n");
        EXPECT_EQ(dir.read(INI), "[Pelno]\n[default]\n");
        EXPECT_EQ(dir.read("victim"), "precious");
        EXPECT_FALSE(dir.exists("absent"));
    }
}

// Loads in a child that an alarm ends after a few seconds: a reader that waits on a
// FIFO shows as the child's death, not as a test that never ends. A load that succeeds
// fails the test too.
std::string loadInChild() {
    return runInChild([] {
        // SIGALRM's default action ends the process, so a load that blocks is cut off after five
        // seconds.
        alarm(5);
        const Loaded loaded = load();
        if (loaded.configuration != nullptr) {
            // Leaves at once, without the exit handlers and static destructors that the child
            // inherited from the test program.
            _exit(1);
        }
        return loaded.console;
    });
}

// Only a regular file is read: what stands at the place is reported at once, with
// nothing created; nothing waits for a FIFO's writer or reads a device for ever.
TEST(Reader, RefusesWhatIsNotARegularFile) {
    struct Case {
        const char* what;
        void (*plant)();
        const char* systemText;
    };
    // A directory is reported as EISDIR, the other two as EINVAL. Opening a FIFO for reading
    // normally waits for a writer, and /dev/zero has no end, so both must be refused before the
    // first read.
    const Case cases[] = {
        {"a directory", [] { std::filesystem::create_directory(INI); }, "Is a directory"},
        {"a FIFO", [] { mkfifo(INI, 0600); }, "Invalid argument"},
        {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", INI); }, "Invalid argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.plant();
        // The read error follows the search text directly, so the refusal comes before "OK!" and
        // before parsing.
        EXPECT_EQ(loadInChild(), SEARCH + READ_HEAD + ": " + c.systemText + "\r\n");
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }
}

// A load in a forked child, as a second program would make it: what it printed, and
// "in use: " in front when it was refused for a lock.
std::string loadElsewhere() {
    return runInChild([] {
        resetScreen();
        std::string console;
        setTestTranscript(&console);
        bool inUse = false;
        const ConfigurationPtr configuration(loadConfiguration(&inUse), freeConfiguration);
        setTestTranscript(nullptr);
        return (inUse && configuration == nullptr ? "in use: " : "") + console;
    });
}

// One editor per file: while another pelnocfg holds the lock, the file is left alone
// and no backup is made; a lock of another program is told apart, and a lock that any
// user can take on the directory keeps nobody out. The lock is held for the run and
// passes to the file a save writes.
TEST(Reader, AFileBeingEditedElsewhereIsLeftAlone) {
    TempDir dir;
    dir.write(INI, "[Pelno]\n[default]\n");
    const auto lockedByAnother = [] {
        const int fd = open(INI, O_RDONLY);
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return locked;
    };
    {
        const int other = open(INI, O_RDONLY);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(loadElsewhere(),
                  "in use: " + SEARCH + "\r\n\r\nError: Config File is locked\r\nby another program!\r\n");
        close(other);
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }
    {
        const int folder = open(".", O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(loadElsewhere(), SEARCH + PARSING + "OK!\r\n");
        close(folder);
        std::filesystem::remove(BACKUP_FILE_NAME);
    }
    bool inUse = true;
    const ConfigurationPtr configuration(loadConfiguration(&inUse), freeConfiguration);
    ASSERT_NE(configuration, nullptr);
    EXPECT_FALSE(inUse);
    EXPECT_TRUE(lockedByAnother());
    EXPECT_EQ(loadElsewhere(),
              "in use: " + SEARCH + "\r\n\r\nError: Config File is being edited\r\nby another pelnocfg!\r\n");
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), backupOf("[Pelno]\n[default]\n", 2));
    ASSERT_EQ(saveConfiguration(configuration.get()), 1);
    EXPECT_TRUE(lockedByAnother()) << "the saved file is not locked";
    EXPECT_EQ(loadElsewhere().substr(0, 8), "in use: ") << "the saved file is not a pelnocfg's";
    releaseFileLock();
    EXPECT_FALSE(lockedByAnother());
}

// Lowers the largest file size the process may write; a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, because its default action would kill the
    // process; ignored, the write fails with EFBIG instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Lowers the soft limit and leaves the hard one alone, so that a process without
        // privileges can raise it again in the destructor.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit is restored first and the signal handler second, so there is no moment with the
    // low limit and the default action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit a second time, possibly in the middle of another object's
    // scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST(Reader, ReportsBackupWriteErrorsBeforeTheSectionTests) {
    // 120 line feeds become 240 bytes of CR LF in the backup, well above the limit of 64.
    const std::string lines(120, '\n');
    // 400 lines of 53 bytes make 21200 bytes. Each line is short enough for the reader, so the
    // failed write is the sole error.
    const std::string comments = [] {
        std::string text;
        for (int i = 0; i < 400; ++i) {
            text += "; a comment line that fills the buffer of the backup\n";
        }
        return text;
    }();
    // Small files fail when the backup is written out at the end, large ones already
    // while lines are copied; a missing section is not reported over either.
    const std::string contents[] = {
        "[Pelno]\n[default]\n" + lines,
        "[Pelno]\n[other]\n" + lines,
        lines,
        "[Pelno]\n[default]\n" + comments,
    };
    for (const std::string& content : contents) {
        TempDir dir;
        dir.write(INI, content);
        // Declared outside the block so that the result outlives the limit.
        Loaded loaded;
        {
            // In force for the load alone: the INI file written before it is itself larger than 64
            // bytes, and test output redirected to a file would be limited too.
            const FileSizeLimit limit(64);
            loaded = load();
        }
        EXPECT_EQ(loaded.configuration, nullptr);
        EXPECT_EQ(loaded.console, SEARCH + PARSING + "\r\n\r\nError writing Temp File:\r\n: File too large\r\n")
            << content.size() << " bytes";
    }
}

}  // namespace
