// The reader and the writer on Windows, against the faults Windows itself gives: a
// file another program holds open without sharing, a read-only file, a directory that
// is not there. Each failure is reported with the system's own text, and pelno.ini and
// the backup stay as they were. Then the replacement of a file and the lock.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/loadfile.h"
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
    // Let go, the same save goes through, once the user agrees to overwrite a file whose
    // attributes changed since the load.
    acceptEditedFileChange();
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

TEST_F(WindowsFiles, TheBackupIsNeverTheFileBeingReadHoweverItIsNamed) {
    dir.write("source.ini", INI_TEXT);
    ASSERT_NE(CreateHardLinkW(L"link.ini", L"source.ini", nullptr), 0);
    TextFile* source = openTextFile("source.ini", "r");
    ASSERT_NE(source, nullptr);
    const std::string full = (dir.path() / "source.ini").string();
    for (const std::string& path : {std::string("source.ini"), std::string("SOURCE.INI"), std::string(".\\source.ini"),
                                    full, std::string("link.ini")}) {
        SCOPED_TRACE(path);
        errno = 0;
        EXPECT_EQ(openBackupFile(path.c_str(), source, "source.ini"), nullptr);
        EXPECT_EQ(errno, ERROR_BUSY);
        EXPECT_EQ(dir.read("source.ini"), INI_TEXT);
    }
    // Another file, there already or not, is the backup as ever.
    dir.write("other.tmp", "an earlier backup");
    for (const char* path : {"other.tmp", "new.tmp"}) {
        SCOPED_TRACE(path);
        TextFile* backup = openBackupFile(path, source, "source.ini");
        ASSERT_NE(backup, nullptr);
        EXPECT_TRUE(writeText(backup, "copy"));
        EXPECT_TRUE(closeTextFile(backup));
        EXPECT_EQ(dir.read(path), "copy");
    }
    closeTextFile(source);
    EXPECT_EQ(dir.read("source.ini"), INI_TEXT);
}

TEST_F(WindowsFiles, AFileInADirectoryThatIsNotThereCannotBeOpened) {
    for (const char* mode : {"r", "w"}) {
        EXPECT_EQ(openTextFile("missing\\pelno.ini", mode), nullptr) << mode;
        EXPECT_EQ(errno, ERROR_PATH_NOT_FOUND) << mode;
    }
    EXPECT_FALSE(deleteFile("missing\\pelno.ini"));
    EXPECT_EQ(errno, ERROR_PATH_NOT_FOUND);
}

// A FILE named that does not open: after the message of a file not found, its name and
// the system's reason, whether it is missing or another program holds it.
TEST_F(WindowsFiles, AFileNamedThatDoesNotOpenGetsTheSystemsReason) {
    dir.write("held.ini", INI_TEXT);
    const HeldOpen held("held.ini");
    const struct {
        const char* file;
        DWORD error;
    } cases[] = {{"absent.ini", ERROR_FILE_NOT_FOUND},
                 {"missing\\pelno.ini", ERROR_PATH_NOT_FOUND},
                 {"held.ini", ERROR_SHARING_VIOLATION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        configFileOperand = c.file;
        std::string console;
        const ConfigurationPtr configuration = load(&console);
        configFileOperand = nullptr;
        EXPECT_EQ(configuration, nullptr);
        EXPECT_EQ(console, std::string("\r\nOpening Config File\r\nTrying ") + c.file +
                               "...\r\n\r\nError: Cannot find/open Config File!\r\nPut pelno.ini into one of the "
                               "places\r\nabove and restart.\r\n" +
                               c.file + ": " + system(c.error) + "\r\n");
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    }
}

// A UTF-8 byte order mark at the start is read as if absent, and kept in the backup.
TEST_F(WindowsFiles, AByteOrderMarkAtTheStartIsPassedOver) {
    dir.write("pelno.ini", "\xEF\xBB\xBF" + INI_TEXT);
    std::string console;
    const ConfigurationPtr configuration = load(&console);
    ASSERT_NE(configuration, nullptr) << console;
    EXPECT_STREQ(configuration->logFile, "log.txt");
    EXPECT_EQ(dir.read("pelnocfg.tmp"), "\xEF\xBB\xBF" + INI_TEXT);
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

// A second process asks for the lock of a file: the test program itself, running only
// WindowsLockChild below, in a directory of the test's choosing, with the path and the
// answer it must get in the environment. Answers whether it got that answer.
constexpr const wchar_t* LOCK_CHILD_PATH = L"PELNOCFG_LOCKED_FILE";
constexpr const wchar_t* LOCK_CHILD_EXPECTS_HELD = L"PELNOCFG_LOCK_EXPECTS_HELD";

std::filesystem::path utf8Path(const std::string& text) { return std::u8string(text.begin(), text.end()); }

std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::wstring wide(const std::string& text) { return utf8Path(text).wstring(); }

// This test program run again in directory, only the tests filter names: whether they
// passed.
bool childTestsPass(const wchar_t* filter, const std::filesystem::path& directory) {
    wchar_t self[MAX_PATH];
    EXPECT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0U);
    std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=" + filter;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        directory.wstring().c_str(), &startup, &process);
    if (started == 0) {
        ADD_FAILURE() << "the second process did not start: " << GetLastError();
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}

bool secondProcessFinds(const std::string& path, bool held, const std::filesystem::path& directory) {
    SetEnvironmentVariableW(LOCK_CHILD_PATH, wide(path).c_str());
    SetEnvironmentVariableW(LOCK_CHILD_EXPECTS_HELD, held ? L"1" : L"0");
    const bool passed = childTestsPass(L"WindowsLockChild.*", directory);
    SetEnvironmentVariableW(LOCK_CHILD_PATH, nullptr);
    SetEnvironmentVariableW(LOCK_CHILD_EXPECTS_HELD, nullptr);
    return passed;
}

// The file's path through drive Z:, which wine maps to the root of the Linux file system:
// a second drive letter for the folder of drive C:. Empty where that is not wine.
std::string pathThroughDriveZ(const std::filesystem::path& path) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName == nullptr ? nullptr : unixName(path.wstring().c_str());
    if (name == nullptr) {
        return "";
    }
    std::string z = std::string("Z:") + name;
    HeapFree(GetProcessHeap(), 0, name);
    for (char& c : z) {
        c = c == '/' ? '\\' : c;
    }
    return z;
}

// Every path to one file meets the same lock, in this process and in another one.
TEST(WindowsLock, EveryPathToTheFileMeetsTheSameLock) {
    TempDir dir;
    dir.write("pelno.ini", INI_TEXT);
    ASSERT_EQ(lockFileForRun("pelno.ini"), FileLockResult::Taken);
    EXPECT_EQ(lockFileForRun(".\\PELNO.INI"), FileLockResult::Taken) << "the same file, named otherwise";
    const std::string full = utf8Text(dir.path() / "pelno.ini");
    const std::string throughZ = pathThroughDriveZ(dir.path() / "pelno.ini");
    for (const std::string& path : {utf8Text(dir.path() / "Pelno.Ini"), "\\\\?\\" + full, throughZ}) {
        if (path.empty()) {
            continue;  // no second drive for the folder outside wine
        }
        EXPECT_TRUE(secondProcessFinds(path, true, dir.path())) << path << ": the second program found the file free";
    }
    // A lock that fails for the second program would let it in too: a file of its own
    // beside this one is free.
    dir.write("other.ini", INI_TEXT);
    EXPECT_TRUE(secondProcessFinds("other.ini", false, dir.path()));
    releaseFileLockForRun();
    EXPECT_TRUE(secondProcessFinds(throughZ.empty() ? full : throughZ, false, dir.path())) << "let go";
}

// A file system may give the index of a file deleted meanwhile to the next new file (Linux
// under wine does at once): the lock the run still holds does not keep out the new file.
TEST(WindowsLock, ANewFileInTheIndexOfADeletedLockedOneIsFree) {
    TempDir dir;
    dir.write("locked.ini", INI_TEXT);
    ASSERT_EQ(lockFileForRun("locked.ini"), FileLockResult::Taken);
    ASSERT_TRUE(std::filesystem::remove(dir.path() / "locked.ini"));
    dir.write("pelno.ini", INI_TEXT);
    EXPECT_TRUE(secondProcessFinds("pelno.ini", false, dir.path()));
    releaseFileLockForRun();
}

// Folders whose names lie outside the ANSI code page are told apart, and a file in one
// can be named by its full path.
TEST(WindowsLock, FoldersNamedOutsideTheAnsiCodePageAreToldApart) {
    TempDir dir;
    struct Case {
        const char* first;
        const char* second;
        bool held;  // the second folder's pelno.ini is the first's
    };
    const Case cases[] = {
        {"Δοκιμή", "Λοκιμή", false},
        {"試験", "実験", false},
        {"Δοκιμή", "Δοκιμή", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        for (const char* folder : {c.first, c.second}) {
            std::filesystem::create_directories(dir.path() / utf8Path(folder));
            std::ofstream(dir.path() / utf8Path(folder) / "pelno.ini", std::ios::binary) << INI_TEXT;
        }
        std::filesystem::current_path(dir.path() / utf8Path(c.first));
        ASSERT_EQ(lockFileForRun("pelno.ini"), FileLockResult::Taken);
        EXPECT_TRUE(secondProcessFinds("pelno.ini", c.held, dir.path() / utf8Path(c.second)));
        EXPECT_TRUE(secondProcessFinds(utf8Text(dir.path() / utf8Path(c.second) / "pelno.ini"), c.held, dir.path()));
        releaseFileLockForRun();
        std::filesystem::current_path(dir.path());
    }
}

TEST(WindowsLockChild, FindsTheFileAsExpected) {
    wchar_t path[MAX_PATH * 2];
    wchar_t held[4];
    if (GetEnvironmentVariableW(LOCK_CHILD_PATH, path, MAX_PATH * 2) == 0 ||
        GetEnvironmentVariableW(LOCK_CHILD_EXPECTS_HELD, held, 4) == 0) {
        GTEST_SKIP() << "run by the tests above";
    }
    const std::string utf8 = utf8Text(std::filesystem::path(path));
    EXPECT_EQ(lockFileForRun(utf8.c_str()), held[0] == L'1' ? FileLockResult::HeldByAnother : FileLockResult::Taken);
}

// The lock passes to the file a save puts in place: a second program is kept out of the
// new pelno.ini as it was out of the old one.
TEST_F(WindowsFiles, TheLockPassesToTheSavedFile) {
    std::string console;
    ConfigurationPtr configuration = load(&console);
    ASSERT_NE(configuration, nullptr) << console;
    EXPECT_TRUE(secondProcessFinds("pelno.ini", true, dir.path()));
    EXPECT_EQ(save(*configuration, 1), "\r\nSaving configuration...OK!\r\n");
    EXPECT_TRUE(secondProcessFinds("pelno.ini", true, dir.path())) << "the saved file";
    EXPECT_TRUE(secondProcessFinds(utf8Text(dir.path() / "pelno.ini"), true, dir.path()));
    releaseFileLock();
}

// Every file function takes a path in any script: the text files, the replacement of a
// file, the deletion.
TEST(WindowsPaths, FilesInFoldersOfAnyScriptCanBeNamed) {
    TempDir dir;
    for (const char* folder : {"Δοκιμή", "試験", "ünïcödé"}) {
        SCOPED_TRACE(folder);
        const std::filesystem::path place = dir.path() / utf8Path(folder);
        std::filesystem::create_directories(place);
        std::ofstream(place / "pelno.ini", std::ios::binary) << INI_TEXT;
        const std::string path = utf8Text(place / "pelno.ini");

        TextFile* file = openTextFile(path.c_str(), "r");
        ASSERT_NE(file, nullptr) << errno;
        char line[80];
        EXPECT_EQ(readTextChars(file, line, sizeof line), 8);
        EXPECT_STREQ(line, "[Pelno]\n");
        closeTextFile(file);

        ReplaceFailure failure = REPLACE_REFUSED;
        file = openReplacement(path.c_str(), &failure);
        ASSERT_NE(file, nullptr) << errno;
        ASSERT_TRUE(writeText(file, "new\n"));
        ASSERT_TRUE(commitReplacement(file, &failure)) << errno;
        std::ifstream in(place / "pelno.ini", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\r\n");
        in.close();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(place), {}), 1) << "the new file's name is gone";

        EXPECT_TRUE(deleteFile(path.c_str())) << errno;
        EXPECT_FALSE(std::filesystem::exists(place / "pelno.ini"));
    }
}

}  // namespace

namespace {

// A file another program changed, or put in place of the one read, after the load: the
// save asks first. Unasked it writes nothing; agreed, it replaces what stands there.
TEST_F(WindowsFiles, ASaveAsksAboutAFileChangedOrPutInPlaceSinceTheLoad) {
    struct Case {
        const char* what;
        void (*change)();
        const char* inPlace;
    };
    const Case cases[] = {
        {"text appended in place",
         [] { std::ofstream("pelno.ini", std::ios::binary | std::ios::app) << "[other]\r\n"; },
         "[Pelno]\r\nLogFile=log.txt\r\n\r\n[default]\r\nScreenScale=Zoom\r\n[other]\r\n"},
        {"moved away, another file moved into its place",
         [] {
             // The file the lock holds open cannot be replaced outright while it is held.
             std::ofstream("other.ini", std::ios::binary) << "other";
             ASSERT_NE(MoveFileExW(L"pelno.ini", L"old.ini", 0), 0) << GetLastError();
             ASSERT_NE(MoveFileExW(L"other.ini", L"pelno.ini", 0), 0) << GetLastError();
         },
         "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("pelno.ini", INI_TEXT);
        std::string console;
        ConfigurationPtr configuration = load(&console);
        ASSERT_NE(configuration, nullptr) << console;
        EXPECT_FALSE(editedFileChanged());
        c.change();
        EXPECT_TRUE(editedFileChanged());
        EXPECT_EQ(save(*configuration, 0), "\r\nSaving configuration...\r\nError removin Config File:\r\n: " +
                                               system(ERROR_FILE_INVALID) + "\r\n");
        EXPECT_EQ(dir.read("pelno.ini"), c.inPlace);

        acceptEditedFileChange();
        EXPECT_FALSE(editedFileChanged());
        EXPECT_EQ(save(*configuration, 1), "\r\nSaving configuration...OK!\r\n");
        EXPECT_EQ(dir.read("pelno.ini"), "[Pelno]\r\nLogFile=log.txt\r\n\r\n[default]\r\nScreenScale=Zoom\r\n\r\n");
        EXPECT_FALSE(editedFileChanged()) << "the file saved is the one edited now";
        releaseFileLock();
    }
}

// A FILE that is a device or a pipe is refused at once, before any backup is made.
TEST_F(WindowsFiles, ADeviceOrAPipeNamedAsTheFileIsRefusedBeforeTheBackup) {
    const std::wstring pipeName = L"\\\\.\\pipe\\pelnocfg-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string pipePath = utf8Text(std::filesystem::path(pipeName));
    // (CON, which needs a console, is the end-to-end tests'.)
    for (const char* device : {"NUL", "nul", pipePath.c_str()}) {
        SCOPED_TRACE(device);
        configFileOperand = device;
        std::string console;
        EXPECT_EQ(load(&console), nullptr);
        configFileOperand = nullptr;
        EXPECT_NE(console.find(std::string("Trying ") + device + "...\r\n\r\nError reading Config File:\r\n: " +
                               system(ERROR_INVALID_PARAMETER) + "\r\n"),
                  std::string::npos)
            << console;
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
    }
    CloseHandle(pipe);
}

// The lock keeps its name while the file keeps its identity: text appended to the file
// (which under wine changes the creation time the system reports) still keeps a second
// program out.
TEST(WindowsLock, TextAppendedToTheLockedFileStillKeepsASecondProgramOut) {
    TempDir dir;
    dir.write("pelno.ini", INI_TEXT);
    ASSERT_EQ(lockFileForRun("pelno.ini"), FileLockResult::Taken);
    Sleep(20);
    std::ofstream("pelno.ini", std::ios::binary | std::ios::app) << "x\r\n";
    EXPECT_TRUE(secondProcessFinds("pelno.ini", true, dir.path()));
    releaseFileLockForRun();
}

// The id of a process that has ended.
DWORD endedProcessId() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=None.None";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) ==
        0) {
        ADD_FAILURE() << "no process started: " << GetLastError();
        return 0;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

// A save's new file is hidden and named for the program and the process; a start
// removes only such files of processes that are gone, never the user's own files.
TEST_F(WindowsFiles, AStartRemovesOnlyTheNewFilesOfKilledSaves) {
    const std::string ended = std::to_string(endedProcessId());
    const std::string running = std::to_string(GetCurrentProcessId());
    const std::vector<std::string> removed = {".pelno.ini.pelnocfg-" + ended + ".new",
                                              ".PELNO.INI.pelnocfg-" + ended + ".new"};
    const std::vector<std::string> kept = {".pelno.ini.pelnocfg-" + running + ".new",
                                           "pelno.ini.20261230.new",
                                           "pelno.ini." + ended + ".new",
                                           ".other.ini.pelnocfg-" + ended + ".new",
                                           ".pelno.ini.pelnocfg-" + ended + "x.new",
                                           ".pelno.ini.pelnocfg-.new",
                                           ".pelno.ini.pelnocfg-" + ended + ".new.txt"};
    for (const std::vector<std::string>* names : {&removed, &kept}) {
        for (const std::string& name : *names) {
            dir.write(name, "the user's");
        }
    }
    std::string console;
    ConfigurationPtr configuration = load(&console);
    ASSERT_NE(configuration, nullptr) << console;
    for (const std::string& name : removed) {
        EXPECT_FALSE(dir.exists(name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(dir.read(name), "the user's") << name;
    }
    // This process's name is taken by a file of that name: the save cannot create its
    // new file and says so, the file left as it was.
    EXPECT_EQ(save(*configuration, 0), "\r\nSaving configuration...\r\n\r\nError opening Config File:\r\n: " +
                                           system(ERROR_FILE_EXISTS) + "\r\n");
    EXPECT_EQ(dir.read("pelno.ini"), INI_TEXT);
    std::filesystem::remove(".pelno.ini.pelnocfg-" + running + ".new");
    EXPECT_EQ(save(*configuration, 1), "\r\nSaving configuration...OK!\r\n");
    EXPECT_EQ(GetFileAttributesW(L"pelno.ini") & FILE_ATTRIBUTE_HIDDEN, 0U) << "the saved file is not hidden";
    EXPECT_FALSE(dir.exists(".pelno.ini.pelnocfg-" + running + ".new"));
    releaseFileLock();
}

// A second program loads another folder's pelno.ini from the folder the first one runs
// in: the test program itself, running only WindowsBackupChild below.
constexpr const wchar_t* BACKUP_CHILD_FILE = L"PELNOCFG_BACKUP_CHILD_FILE";

bool secondProcessIsKeptFromTheBackup(const std::filesystem::path& file, const std::filesystem::path& directory) {
    SetEnvironmentVariableW(BACKUP_CHILD_FILE, file.wstring().c_str());
    const bool passed = childTestsPass(L"WindowsBackupChild.*", directory);
    SetEnvironmentVariableW(BACKUP_CHILD_FILE, nullptr);
    return passed;
}

TEST(WindowsBackupChild, IsKeptFromTheBackupOfTheFirst) {
    wchar_t file[MAX_PATH * 2];
    if (GetEnvironmentVariableW(BACKUP_CHILD_FILE, file, MAX_PATH * 2) == 0) {
        GTEST_SKIP() << "run by the test below";
    }
    const std::string path = utf8Text(std::filesystem::path(file));
    configFileOperand = path.c_str();
    std::string console;
    bool inUse = false;
    setTestTranscript(&console);
    Configuration* configuration = loadConfiguration(&inUse);
    setTestTranscript(nullptr);
    configFileOperand = nullptr;
    EXPECT_EQ(configuration, nullptr);
    EXPECT_TRUE(inUse);
    const std::string backup = utf8Text(std::filesystem::current_path() / "pelnocfg.tmp");
    const std::string expected =
        "\r\n\r\nError: " + backup + " is in use by another pelnocfg.\r\nStart pelnocfg from another directory.\r\n";
    EXPECT_EQ(console.substr(console.size() < expected.size() ? 0 : console.size() - expected.size()), expected)
        << console;
    releaseFileLock();
}

// Two editors started in one folder on two files: the second stops before it touches
// the first one's backup, and the first one's Save and Don't Save go on as ever.
TEST_F(WindowsFiles, ASecondEditorInTheSameFolderLeavesTheFirstOnesBackupAlone) {
    std::filesystem::create_directory("b");
    dir.write("b\\pelno.ini", "[Pelno]\r\n[default]\r\n");
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "Save" : "Don't Save");
        dir.write("pelno.ini", INI_TEXT);
        std::string console;
        ConfigurationPtr configuration = load(&console);
        ASSERT_NE(configuration, nullptr) << console;
        EXPECT_TRUE(secondProcessIsKeptFromTheBackup(dir.path() / "b" / "pelno.ini", dir.path()));
        EXPECT_EQ(dir.read("pelnocfg.tmp"), INI_TEXT);
        // Nor can another program write it meanwhile.
        HANDLE writer = CreateFileW(L"pelnocfg.tmp", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (saving) {
            EXPECT_EQ(save(*configuration, 1), "\r\nSaving configuration...OK!\r\n");
        }
        EXPECT_TRUE(deleteFile("pelnocfg.tmp")) << errno;
        EXPECT_FALSE(dir.exists("pelnocfg.tmp"));
        releaseFileLock();
        // Let go, the backup is free for the next editor.
        EXPECT_FALSE(secondProcessIsKeptFromTheBackup(dir.path() / "b" / "pelno.ini", dir.path()));
        EXPECT_TRUE(deleteFile("pelnocfg.tmp")) << errno;
    }
}

}  // namespace
