#include "support/reader_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/loadfile.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "support/test_sources.h"

namespace {

// The files the process has open, or -1 where the system does not tell.
int openFileCount() {
#ifdef _WIN32
    return -1;
#else
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
#endif
}

}  // namespace

Loaded load() {
    resetScreen();
    Loaded result;
    const int filesBefore = openFileCount();
    setTestTranscript(&result.console);
    result.configuration.reset(loadConfiguration());
    setTestTranscript(nullptr);
    releaseFileLock();
    EXPECT_EQ(openFileCount(), filesBefore) << "a file was left open";
    return result;
}
