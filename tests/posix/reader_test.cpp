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

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "posix/child_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

namespace {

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
    EXPECT_EQ(loaded.console, "\r\nOpening Config File\r\nTrying C:\\data\\pelno\\pelno.ini..." + PARSING + "OK!\r\n");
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
        EXPECT_EQ(loaded.console, SEARCH + "\r\n\r\nError creating Temp File:\r\n: " + c.systemText + "\r\n");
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
        alarm(5);
        const Loaded loaded = load();
        if (loaded.configuration != nullptr) {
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
    const Case cases[] = {
        {"a directory", [] { std::filesystem::create_directory(INI); }, "Is a directory"},
        {"a FIFO", [] { mkfifo(INI, 0600); }, "Invalid argument"},
        {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", INI); }, "Invalid argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.plant();
        EXPECT_EQ(loadInChild(), SEARCH + READ_HEAD + ": " + c.systemText + "\r\n");
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }
}

// One editor per file: while another holds the lock, the file is left alone and no
// backup is made. The lock is held for the run and passes to the file a save writes.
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
        resetScreen();
        std::string console;
        setTestTranscript(&console);
        bool inUse = false;
        EXPECT_EQ(loadConfiguration(&inUse), nullptr);
        setTestTranscript(nullptr);
        close(other);
        EXPECT_TRUE(inUse);
        EXPECT_EQ(console, SEARCH + "\r\n\r\nError: Config File is being edited\r\nby another pelnocfg!\r\n");
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }
    bool inUse = true;
    const ConfigurationPtr configuration(loadConfiguration(&inUse), freeConfiguration);
    ASSERT_NE(configuration, nullptr);
    EXPECT_FALSE(inUse);
    EXPECT_TRUE(lockedByAnother());
    ASSERT_EQ(saveConfiguration(configuration.get()), 1);
    EXPECT_TRUE(lockedByAnother()) << "the saved file is not locked";
    releaseFileLock();
    EXPECT_FALSE(lockedByAnother());
}

// Lowers the largest file size the process may write; a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST(Reader, ReportsBackupWriteErrorsBeforeTheSectionTests) {
    const std::string lines(120, '\n');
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
        Loaded loaded;
        {
            const FileSizeLimit limit(64);
            loaded = load();
        }
        EXPECT_EQ(loaded.configuration, nullptr);
        EXPECT_EQ(loaded.console, SEARCH + PARSING + "\r\n\r\nError writing Temp File:\r\n: File too large\r\n")
            << content.size() << " bytes";
    }
}

}  // namespace
