// Two loads and a save where users wait longest, each against what it is held to:
//
// - BM_OtherEditorsLoad: the same profiles as another editor leaves them (LF line ends,
//   keys in small letters, a comment line before each header) against the file as the
//   editor writes it, 20,000 and 65,532 profiles, on tmpfs and on the disk.
// - BM_DurableSave: saveConfiguration against the least a durable replacement of the
//   same bytes takes: one write of them into a new file, fsync, the rename over the old
//   file and an fsync of the directory; 20,000 and 65,532 profiles, on the disk.
//
// Every iteration takes one turn of each pair, the small file's and then the large one's,
// so that both see the same state of the machine; the counters are the fastest of each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_files.h"
#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ITERATIONS = 15;
constexpr int SIZES = 2;
constexpr int profilesOf[SIZES] = {20000, 65532};
const char* const prefixes[SIZES] = {"small_", "large_"};

template <typename Work>
double secondsOf(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Loads pelno.ini in the current directory; false unless it holds profiles profiles.
bool loadsProfiles(int profiles) {
    resetScreen();
    Configuration* loaded = loadConfiguration();
    const bool right = loaded != nullptr && loaded->profileCount == profiles;
    freeConfiguration(loaded);
    return right;
}

void BM_OtherEditorsLoad(benchmark::State& state, const std::string& base) {
    ScratchDir dir(base);
    std::string directories[SIZES][2];
    for (int size = 0; size < SIZES; ++size) {
        const std::string text = generatedIniText(profilesOf[size]);
        const std::string forms[2] = {text, otherEditorsText(text)};
        for (int form = 0; form < 2; ++form) {
            directories[size][form] = dir.path() + "/" + std::to_string(size) + (form == 0 ? "written" : "other");
            std::filesystem::create_directory(directories[size][form]);
            writeWholeFile(directories[size][form] + "/pelno.ini", forms[form]);
        }
    }
    std::vector<double> times[SIZES][2];
    for (auto _ : state) {
        double seconds = 0;
        for (int size = 0; size < SIZES; ++size) {
            for (int form = 0; form < 2; ++form) {
                std::filesystem::current_path(directories[size][form]);
                bool loaded = false;
                const double taken = secondsOf([&] { loaded = loadsProfiles(profilesOf[size]); });
                if (!loaded) {
                    state.SkipWithError("a generated file did not load");
                    return;
                }
                times[size][form].push_back(taken);
                seconds += taken;
            }
        }
        state.SetIterationTime(seconds);
    }
    for (int size = 0; size < SIZES; ++size) {
        state.counters[std::string(prefixes[size]) + "ms"] = fastest(times[size][1]) * 1e3;
        state.counters[std::string(prefixes[size]) + "baseline_ms"] = fastest(times[size][0]) * 1e3;
        state.counters[std::string(prefixes[size]) + "profiles"] = profilesOf[size];
    }
}

// The bytes into a new file beside to, durably, in its place: write, fsync, rename,
// fsync of the directory. False on failure.
bool replaceDurably(const std::string& bytes, const std::string& to) {
    const std::string temporary = to + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || std::rename(temporary.c_str(), to.c_str()) != 0) {
        return false;
    }
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = directory >= 0 && fsync(directory) == 0;
    if (directory >= 0) {
        close(directory);
    }
    return synced;
}

void BM_DurableSave(benchmark::State& state) {
    ScratchDir dir(diskBase());
    std::string directories[SIZES];
    std::string texts[SIZES];
    Configuration* configurations[SIZES] = {};
    for (int size = 0; size < SIZES; ++size) {
        directories[size] = dir.path() + "/" + std::to_string(profilesOf[size]);
        std::filesystem::create_directory(directories[size]);
        std::filesystem::current_path(directories[size]);
        texts[size] = generatedIniText(profilesOf[size]);
        writeWholeFile("pelno.ini", texts[size]);
        writeWholeFile("baseline.ini", texts[size]);
    }
    std::vector<double> times[SIZES];
    std::vector<double> baselines[SIZES];
    int turn = 0;
    for (auto _ : state) {
        double seconds = 0;
        for (int size = 0; size < SIZES; ++size) {
            std::filesystem::current_path(directories[size]);
            // One file is edited at a time, as in the editor: the one loaded last, whose
            // place a save of the same name goes to. Each size's file is loaded again
            // (untimed) before its save, which then replaces that file and not the other
            // size's.
            freeConfiguration(configurations[size]);
            resetScreen();
            configurations[size] = loadConfiguration();
            resetScreen();
            int saved = 0;
            bool replaced = false;
            const auto save = [&] {
                return secondsOf(
                    [&] { saved = configurations[size] != nullptr ? saveConfiguration(configurations[size]) : 0; });
            };
            const auto replace = [&] {
                return secondsOf([&] { replaced = replaceDurably(texts[size], "baseline.ini"); });
            };
            // The disk's work left by the one before (freeing the replaced file's blocks,
            // the journal) falls on the one after: each goes first in every other turn.
            double taken = 0;
            double baseline = 0;
            if (turn % 2 == 0) {
                taken = save();
                baseline = replace();
            } else {
                baseline = replace();
                taken = save();
            }
            if (saved != 1 || !replaced) {
                state.SkipWithError(saved != 1 ? "a save failed" : "the baseline's replacement failed");
                break;
            }
            times[size].push_back(taken);
            baselines[size].push_back(baseline);
            seconds += taken;
        }
        state.SetIterationTime(seconds);
        ++turn;
    }
    for (int size = 0; size < SIZES; ++size) {
        freeConfiguration(configurations[size]);
        state.counters[std::string(prefixes[size]) + "ms"] = fastest(times[size]) * 1e3;
        state.counters[std::string(prefixes[size]) + "baseline_ms"] = fastest(baselines[size]) * 1e3;
        state.counters[std::string(prefixes[size]) + "profiles"] = profilesOf[size];
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_OtherEditorsLoad, Ram, ramBase())
    ->Iterations(ITERATIONS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OtherEditorsLoad, Disk, diskBase())
    ->Iterations(ITERATIONS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableSave)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
