#include "file_turns.h"

#include <chrono>
#include <filesystem>

#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int profilesOf[FILE_SIZES] = {SMALL_PROFILES, LARGE_PROFILES};

template <typename Work>
double secondsOf(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

FileTurns::FileTurns(FileOperation operation, const std::string& base) : operation_(operation), dir_(base) {
    for (int size = 0; size < FILE_SIZES; ++size) {
        directories_[size] = dir_.path() + "/" + std::to_string(profilesOf[size]);
        std::filesystem::create_directory(directories_[size]);
        std::filesystem::current_path(directories_[size]);
        const std::string text = generatedIniText(profilesOf[size]);
        writeWholeFile("pelno.ini", text);
        // A load needs nothing but pelno.ini; the rest is for saving.
        if (operation_ != FILE_SAVE) {
            continue;
        }
        writeWholeFile("baseline.ini", text);
        lines_[size] = splitLines(text);
        resetScreen();
        // Loaded once and kept for all turns, so that a save is timed without a load.
        configurations_[size] = loadConfiguration();
        if (configurations_[size] == nullptr) {
            failure_ = "the generated file did not load";
        }
    }
}

FileTurns::~FileTurns() {
    // A load run leaves these slots null, and they are passed on as well.
    for (Configuration* configuration : configurations_) {
        freeConfiguration(configuration);
    }
}

double FileTurns::turn() {
    double subjectSeconds = 0;
    for (int size = 0; size < FILE_SIZES; ++size) {
        std::filesystem::current_path(directories_[size]);
        resetScreen();
        double subject = 0;
        double baseline = 0;
        if (operation_ == FILE_LOAD) {
            Configuration* loaded = nullptr;
            // Only the load is inside the timing; the check and the freeing come after the clock
            // has stopped.
            subject = secondsOf([&] { loaded = loadConfiguration(); });
            if (loaded == nullptr || loaded->profileCount != profilesOf[size]) {
                failure_ = "the generated file did not load";
            }
            freeConfiguration(loaded);
            baseline = secondsOf([] { stdioLineCopy("pelno.ini", "copy.ini"); });
        } else {
            int saved = 0;
            subject = secondsOf(
                [&] { saved = configurations_[size] != nullptr && saveConfiguration(configurations_[size]); });
            if (saved != 1) {
                failure_ = "a save failed";
            }
            baseline = secondsOf([&] { stdioLineWrite(lines_[size], "baseline.ini"); });
        }
        subjectTimes_[size].push_back(subject);
        baselineTimes_[size].push_back(baseline);
        // The baseline is left out of the sum.
        subjectSeconds += subject;
    }
    return subjectSeconds;
}
