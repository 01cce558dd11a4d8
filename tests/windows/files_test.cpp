// The reader and the writer on Windows, against the faults Windows itself gives: a
// file another program holds open without sharing, a read-only file, a directory that
// is not there. Each failure is reported with the system's own text, and pelno.ini and
// the backup stay as they were. Then the replacement of a file and the lock.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/configuration.h"
#include "config/reader.h"
#include "config/writer.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "platform/windows/filelock.h"
#include "platform/windows/filereplace.h"
#include "support/system_text.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

namespace {

const std::string INI_TEXT = "[Pelno]\r\nLogFile=log.txt\r\n\r\n[default]\r\nScreenScale=Zoom\r\n";

using ConfigurationPtr = std::unique_ptr<Configuration, void (*)(Configuration*)>;

// Holds a file open as another program can: no sharing at all while it lives.
class HeldOpen {
public:
    explicit HeldOpen(const char* path)
        : handle_(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~HeldOpen() { CloseHandle(handle_); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    HANDLE handle_;
};

std::string system(DWORD code) { return systemErrorText(0, code); }

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreen();
        dir.write("pelno.ini", INI_TEXT);
    }
    void TearDown() override { SetFileAttributesA("pelno.ini", FILE_ATTRIBUTE_NORMAL); }

    // Loads pelno.ini, which also writes the backup.
    ConfigurationPtr load(std::string* console) {
        setTestTranscript(console);
        ConfigurationPtr configuration(loadConfiguration(), freeConfiguration);
        setTestTranscript(nullptr);
        return configuration;
    }

    // Saves and answers what the save printed.
    std::string save(const Configuration& configuration, int expected) {
        std::string console;
        setTestTranscript(&console);
        EXPECT_EQ(saveConfiguration(&configuration), expected);
        setTestTranscript(nullptr);
        return console;
    }

    TempDir dir;
};

TEST_F(WindowsFiles, ASaveOfAFileHeldOpenOrReadOnlyFailsAndKeepsBothCopies) {
    std::string console;
    ConfigurationPtr configuration = load(&console);
    ASSERT_NE(configuration, nullptr) << console;
    ASSERT_EQ(dir.read("pelnocfg.tmp"), INI_TEXT);
    struct Case {
        const char* what;
        DWORD error;
    };
    for (const Case& c : {Case{"held open", ERROR_SHARING_VIOLATION}, Case{"read-only", ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<HeldOpen> held;
        if (c.error == ERROR_SHARING_VIOLATION) {
            held = std::make_unique<HeldOpen>("pelno.ini");
        } else {
            ASSERT_NE(SetFileAttributesA("pelno.ini", FILE_ATTRIBUTE_READONLY), 0);
        }
        // A file held open cannot be replaced: the system calls that a sharing violation
        // or a denied access, depending on where it notices.
        const std::string said = save(*configuration, 0);
        const std::string expected = "\r\nSaving configuration...\r\nError removin Config File:\r\n: ";
        EXPECT_TRUE(said == expected + system(c.error) + "\r\n" ||
                    (c.error == ERROR_SHARING_VIOLATION && said == expected + system(ERROR_ACCESS_DENIED) + "\r\n"))
            << said;
        held.reset();
        SetFileAttributesA("pelno.ini", FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(dir.read("pelno.ini"), INI_TEXT);
        EXPECT_EQ(dir.read("pelnocfg.tmp"), INI_TEXT);
    }
    // Let go, the same save goes through.
    EXPECT_EQ(save(*configuration, 1), "\r\nSaving configuration...OK!\r\n");
    EXPECT_EQ(dir.read("pelno.ini"), "[Pelno]\r\nLogFile=log.txt\r\n\r\n[default]\r\nScreenScale=Zoom\r\n\r\n");
}

TEST_F(WindowsFiles, ABackupHeldOpenIsReportedBeforeAnythingIsRead) {
    dir.write("pelnocfg.tmp", "the backup of an earlier run");
    std::string console;
    {
        HeldOpen held("pelnocfg.tmp");
        EXPECT_EQ(load(&console), nullptr);
    }
    EXPECT_NE(console.find("\r\n\r\nError creating Temp File:\r\n: " + system(ERROR_SHARING_VIOLATION) + "\r\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(dir.read("pelnocfg.tmp"), "the backup of an earlier run");
}

TEST_F(WindowsFiles, AFileInADirectoryThatIsNotThereCannotBeOpened) {
    for (const char* mode : {"r", "w"}) {
        EXPECT_EQ(openTextFile("missing\\pelno.ini", mode), nullptr) << mode;
        EXPECT_EQ(errno, ERROR_PATH_NOT_FOUND) << mode;
    }
    EXPECT_FALSE(deleteFile("missing\\pelno.ini"));
    EXPECT_EQ(errno, ERROR_PATH_NOT_FOUND);
}

TEST_F(WindowsFiles, AFileHeldOpenForReadingCanStillBeRead) {
    // Another program reading pelno.ini and sharing it for reading, as editors do.
    HANDLE reader = CreateFileA("pelno.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::string console;
    ConfigurationPtr configuration = load(&console);
    CloseHandle(reader);
    EXPECT_NE(configuration, nullptr) << console;
}

}  // namespace

namespace {

TEST_F(WindowsFiles, AReplacementTakesThePlaceOfTheFileInOneStepOrNotAtAll) {
    dir.write("pelno.new", "the new text");
    ASSERT_TRUE(replaceFileWith("pelno.new", "pelno.ini"));
    EXPECT_EQ(dir.read("pelno.ini"), "the new text");
    EXPECT_FALSE(dir.exists("pelno.new"));

    struct Case {
        const char* what;
        DWORD error;
    };
    for (const Case& c : {Case{"held open", ERROR_SHARING_VIOLATION}, Case{"read-only", ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(c.what);
        dir.write("pelno.new", "newer text");
        std::unique_ptr<HeldOpen> held;
        if (c.error == ERROR_SHARING_VIOLATION) {
            held = std::make_unique<HeldOpen>("pelno.ini");
        } else {
            ASSERT_NE(SetFileAttributesA("pelno.ini", FILE_ATTRIBUTE_READONLY), 0);
        }
        EXPECT_FALSE(replaceFileWith("pelno.new", "pelno.ini"));
        if (c.error == ERROR_ACCESS_DENIED) {
            EXPECT_EQ(static_cast<DWORD>(errno), c.error);  // an open file's error varies by system
        }
        held.reset();
        SetFileAttributesA("pelno.ini", FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(dir.read("pelno.ini"), "the new text");
        EXPECT_EQ(dir.read("pelno.new"), "newer text");
    }
}

// A second process asks for the lock of a file this one holds: the test program itself,
// running only the test below, with the file's name in the environment.
constexpr const char* LOCK_CHILD_VARIABLE = "PELNOCFG_LOCKED_FILE";

TEST(WindowsLock, TheLockBelongsToTheFileAndKeepsASecondProgramOut) {
    TempDir dir;
    dir.write("pelno.ini", INI_TEXT);
    ASSERT_EQ(lockFileForRun("pelno.ini"), FileLockResult::Taken);
    EXPECT_EQ(lockFileForRun(".\\PELNO.INI"), FileLockResult::Taken) << "the same file, named otherwise";

    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0U);
    std::string command = std::string("\"") + self + "\" --gtest_filter=WindowsLockChild.*";
    const std::string other = (dir.path() / "Pelno.Ini").string();
    SetEnvironmentVariableA(LOCK_CHILD_VARIABLE, other.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_NE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process),
              0);
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableA(LOCK_CHILD_VARIABLE, nullptr);
    EXPECT_EQ(status, 0U) << "the second program found the file free";
}

TEST(WindowsLockChild, FindsTheFileHeld) {
    char path[MAX_PATH];
    if (GetEnvironmentVariableA(LOCK_CHILD_VARIABLE, path, sizeof path) == 0) {
        GTEST_SKIP() << "run by the test above";
    }
    EXPECT_EQ(lockFileForRun(path), FileLockResult::HeldByAnother);
}

}  // namespace
