#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/writer.h"
#include "platform/common/blockwritehook.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "posix/child_run.h"
#include "support/save_run.h"
#include "support/temp_dir.h"

// The cases that make their faults with POSIX means: a descriptor limit, a read-only
// mode, owners and links, a file size limit, a save killed halfway.
namespace {

// count profiles with every key set: 19 lines each.
SavedConfigurationPtr fullProfiles(int count) {
    SavedConfigurationPtr configuration = makeConfiguration("pelno.log");
    for (int i = 0; i < count; ++i) {
        const std::string name = i == 0 ? "default" : "p" + std::to_string(i);
        Profile& profile = addNamed(*configuration, name.c_str());
        profile.scaleMode = static_cast<uint8_t>(1 + i % 3);
        profile.updateMode = static_cast<uint8_t>(1 + i % 3);
        for (int b = 0; b < BINDING_COUNT; ++b) {
            bind(profile, b, (b % 2 == 0 ? 0xE000U : 0U) | static_cast<unsigned>((i + b) & 0xFF));
        }
        profile.tpmMask = TPM_TAP | TPM_SCROLL | TPM_RIGHT | TPM_LEFT;
        profile.tpmScroll = static_cast<uint8_t>(i % 2);
        profile.tpmTap = 1;
        profile.tpmRight = static_cast<uint8_t>(i % BINDING_COUNT);
        profile.tpmLeft = static_cast<uint8_t>((i + 5) % BINDING_COUNT);
    }
    return configuration;
}

struct ChildRun {
    int result = -1;
    std::string console;
};

// Runs body in a forked child (posix/child_run.h): its answer and its console text.
ChildRun runWithConsoleInChild(const std::function<int()>& body) {
    const std::string report = runInChild([&] {
        const int result = body();
        return std::to_string(result) + "\n" + consoleText();
    });
    ChildRun run;
    const std::size_t newline = report.find('\n');
    if (newline == std::string::npos) {
        ADD_FAILURE() << "child sent no report";
        return run;
    }
    run.result = std::stoi(report.substr(0, newline));
    run.console = report.substr(newline + 1);
    return run;
}

TEST_F(SaveConfiguration, OpenFailureLeavesTheIniFileAsItWas) {
    SavedConfigurationPtr configuration = workedExample();
    const ChildRun run = runWithConsoleInChild([&] {
        // Leave no descriptor free: the new file cannot be opened.
        const int lowestFree = dup(0);
        close(lowestFree);
        const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        setrlimit(RLIMIT_NOFILE, &limit);
        return saveConfiguration(configuration.get());
    });

    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.console, "\nSaving configuration...\n\nError opening Config File:\n: Too many open files");
    EXPECT_EQ(dir.read(INI_FILE), "[Pelno]\r\nLogFile=previous\r\n");
    EXPECT_EQ(dir.read("pelnocfg.tmp"), BACKUP_TEXT);
}

// The names in the test's directory, sorted.
std::string directoryListing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) {
        listing += name + " ";
    }
    return listing;
}

// A read-only file is not replaced, as DOS refuses to delete one: root included, who
// could write it anyway.
TEST_F(SaveConfiguration, ReadOnlyIniFileIsNotReplaced) {
    chmod(INI_FILE, 0444);
    SavedConfigurationPtr configuration = workedExample();

    EXPECT_EQ(saveConfiguration(configuration.get()), 0);
    EXPECT_EQ(consoleText(), "\nSaving configuration...\nError removin Config File:\n: Permission denied");
    EXPECT_EQ(dir.read(INI_FILE), "[Pelno]\r\nLogFile=previous\r\n");
    EXPECT_EQ(dir.read("pelnocfg.tmp"), BACKUP_TEXT);
    EXPECT_EQ(directoryListing(dir), "pelno.ini pelnocfg.tmp ");
}

// The saved file is still the user's: the same permission bits, owner and group; and a
// link stays a link, its target rewritten.
TEST_F(SaveConfiguration, TheSavedFileKeepsWhatTheOldOneHad) {
    SavedConfigurationPtr configuration = workedExample();
    const std::string expected = readFixture("writer/worked-example.expected");
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        dir.write(INI_FILE, "old");
        chmod(INI_FILE, mode);
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(INI_FILE, 1234, 5678), 0);
        }
        ASSERT_EQ(saveConfiguration(configuration.get()), 1);
        struct stat info {};
        ASSERT_EQ(stat(INI_FILE, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(info.st_uid, 1234U);
            EXPECT_EQ(info.st_gid, 5678U);
        }
        EXPECT_EQ(dir.read(INI_FILE), expected);
    }

    std::filesystem::remove(INI_FILE);
    std::filesystem::create_directory("real");
    dir.write("real/pelno.ini", "old");
    std::filesystem::create_symlink("real/pelno.ini", INI_FILE);
    ASSERT_EQ(saveConfiguration(configuration.get()), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(INI_FILE));
    EXPECT_EQ(dir.read("real/pelno.ini"), expected);
    EXPECT_EQ(directoryListing(dir), "pelno.ini pelnocfg.tmp real ");
}

// A full disk, made real with a file size limit (SIGXFSZ ignored, so writes fail with
// EFBIG). A big configuration fails in the middle of the writes, a small one when the
// last of it is written out. The old file stays exactly as it was, and the new one is
// gone again.
TEST_F(SaveConfiguration, WriteFailureIsReportedAndLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        int profiles;
        rlim_t sizeLimit;
    };
    const Case cases[] = {
        {"failing during the writes", 200, 1000},
        {"failing when the buffer is written out", 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetScreen();
        dir.write(INI_FILE, "[Pelno]\r\nLogFile=previous\r\n");
        SavedConfigurationPtr configuration = fullProfiles(c.profiles);
        const ChildRun run = runWithConsoleInChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = c.sizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            return saveConfiguration(configuration.get());
        });

        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.console, "\nSaving configuration...\n\nError writing Config File:\n: File too large");
        EXPECT_EQ(dir.read(INI_FILE), "[Pelno]\r\nLogFile=previous\r\n");
        EXPECT_EQ(dir.read("pelnocfg.tmp"), BACKUP_TEXT);
        EXPECT_EQ(directoryListing(dir), "pelno.ini pelnocfg.tmp ");
        ASSERT_GT(savedText(*configuration).size(), c.sizeLimit);
    }
}

// The child's save, held after its first block: it tells the test through one pipe that
// it got there, and goes on when the test writes to (or closes) the other.
struct HeldSave {
    int reached;
    int proceed;
    bool held;
};

void holdAfterFirstBlock(void* context) {
    auto* save = static_cast<HeldSave*>(context);
    if (save->held) {
        return;
    }
    save->held = true;
    char byte = 1;
    if (write(save->reached, &byte, 1) != 1 || read(save->proceed, &byte, 1) < 0) {
        _exit(2);
    }
}

// A save cut short in the middle of its writes: the child is held once the first block
// of the new text is written (a whole write block, which ends within a line), then killed outright (the old file must
// be whole) or sent SIGTERM, which waits until the new file is complete and in place.
TEST_F(SaveConfiguration, ASaveCutShortLeavesTheOldFileOrTheWholeNewOne) {
    SavedConfigurationPtr configuration = fullProfiles(600);
    const std::string complete = savedText(*configuration);
    ASSERT_GT(complete.size(), 2 * TEXT_WRITE_BLOCK);
    const std::string old = "[Pelno]\r\nLogFile=previous\r\n";
    // The file beside the old one that the save is writing: it holds the start of the
    // new text, no more.
    const auto newFileSoFar = [&] {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name != INI_FILE && name != "pelnocfg.tmp") {
                text = dir.read(name);
            }
        }
        return text;
    };

    for (const int signalNumber : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signalNumber));
        dir.write(INI_FILE, old);
        int reached[2];
        int proceed[2];
        ASSERT_EQ(pipe(reached), 0);
        ASSERT_EQ(pipe(proceed), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(reached[0]);
            close(proceed[1]);
            signal(SIGTERM, SIG_DFL);
            HeldSave save{reached[1], proceed[0], false};
            blockwritehook::context = &save;
            blockwritehook::blockWritten = holdAfterFirstBlock;
            saveConfiguration(configuration.get());
            _exit(0);
        }
        close(reached[1]);
        close(proceed[0]);
        char byte = 0;
        const bool held = read(reached[0], &byte, 1) == 1;
        close(reached[0]);
        if (held) {
            const std::string partial = newFileSoFar();
            // The first block is written whole, whatever line it ends in.
            EXPECT_EQ(partial.size(), TEXT_WRITE_BLOCK);
            EXPECT_EQ(partial, complete.substr(0, partial.size()));
            EXPECT_EQ(dir.read(INI_FILE), old);
            // The child is blocked in the pipe read: the signal arrives there, or, if the
            // save holds it off, waits until the save is done.
            kill(child, signalNumber);
        }
        close(proceed[1]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(held) << "the save ended before its first block was written; status " << status;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
        if (signalNumber == SIGKILL) {
            EXPECT_EQ(dir.read(INI_FILE), old) << "the old file was changed";
            // A killed save leaves its partial new file behind.
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                if (entry.path().filename().string().ends_with(".new")) {
                    std::filesystem::remove(entry.path());
                }
            }
        } else {
            EXPECT_TRUE(dir.read(INI_FILE) == complete) << "the new file is not whole";
        }
        EXPECT_EQ(directoryListing(dir), "pelno.ini pelnocfg.tmp ");
    }
}

}  // namespace
