// Loading and saving generated files of 2,000 and 20,000 profiles, each against a plain
// stdio baseline measured in the same run, on a disk and in memory (tmpfs).
//
// Every iteration times the program's operation and then its baseline, for the small
// file and then for the large one, so that all four see the same state of the machine;
// the counters are the fastest time of each (whatever else runs on the machine only
// ever adds time), from which the ratios and the growth follow.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_files.h"
#include "config/configuration.h"
#include "config/reader.h"
#include "config/writer.h"
#include "platform/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SMALL_PROFILES = 2000;
constexpr int LARGE_PROFILES = 20000;
constexpr int ITERATIONS = 15;

double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One file size: its directory, and the times of the operation and of its baseline.
struct SizeCase {
    int profiles;
    std::string directory;
    std::vector<double> subjectTimes;
    std::vector<double> baselineTimes;
};

// Runs, for each size in turn, subject and baseline once per iteration (in the size's
// directory, with prepare before each run of the subject and tidy after it, untimed).
void measureSizes(benchmark::State& state, SizeCase (&sizes)[2], const std::function<void(SizeCase&)>& prepare,
                  const std::function<void(SizeCase&)>& subject, const std::function<void(SizeCase&)>& baseline,
                  const std::function<void(SizeCase&)>& tidy) {
    for (auto _ : state) {
        double iterationSeconds = 0;
        for (SizeCase& size : sizes) {
            std::filesystem::current_path(size.directory);
            prepare(size);
            const double subjectSeconds = secondsOf([&] { subject(size); });
            tidy(size);
            const double baselineSeconds = secondsOf([&] { baseline(size); });
            size.subjectTimes.push_back(subjectSeconds);
            size.baselineTimes.push_back(baselineSeconds);
            iterationSeconds += subjectSeconds;
        }
        state.SetIterationTime(iterationSeconds);
    }
    for (const SizeCase& size : sizes) {
        const std::string prefix = size.profiles == SMALL_PROFILES ? "small_" : "large_";
        state.counters[prefix + "ms"] = fastest(size.subjectTimes) * 1e3;
        state.counters[prefix + "baseline_ms"] = fastest(size.baselineTimes) * 1e3;
    }
}

// The two sizes, each in a directory of its own under the scratch directory, with the
// generated file as pelno.ini.
void makeSizes(const ScratchDir& dir, SizeCase (&sizes)[2]) {
    const int profiles[] = {SMALL_PROFILES, LARGE_PROFILES};
    for (int i = 0; i < 2; ++i) {
        sizes[i].profiles = profiles[i];
        sizes[i].directory = dir.path() + "/" + std::to_string(profiles[i]);
        std::filesystem::create_directory(sizes[i].directory);
        writeWholeFile(sizes[i].directory + "/pelno.ini", generatedIniText(profiles[i]));
    }
}

void benchLoad(benchmark::State& state, const std::string& base) {
    ScratchDir dir(base);
    SizeCase sizes[2];
    makeSizes(dir, sizes);
    Configuration* loaded = nullptr;
    measureSizes(
        state, sizes, [](SizeCase&) { resetScreen(); }, [&](SizeCase&) { loaded = loadConfiguration(); },
        [](SizeCase&) { stdioLineCopy("pelno.ini", "copy.ini"); },
        [&](SizeCase& size) {
            if (loaded == nullptr || loaded->profileCount != size.profiles) {
                state.SkipWithError("the generated file did not load");
            }
            freeConfiguration(loaded);
            loaded = nullptr;
        });
}

void benchSave(benchmark::State& state, const std::string& base) {
    ScratchDir dir(base);
    SizeCase sizes[2];
    makeSizes(dir, sizes);
    Configuration* configurations[2] = {};
    std::vector<std::string> lines[2];
    for (int i = 0; i < 2; ++i) {
        std::filesystem::current_path(sizes[i].directory);
        writeWholeFile("baseline.ini", generatedIniText(sizes[i].profiles));
        lines[i] = splitLines(generatedIniText(sizes[i].profiles));
        configurations[i] = loadConfiguration();
        if (configurations[i] == nullptr) {
            state.SkipWithError("the generated file did not load");
            freeConfiguration(configurations[0]);
            return;
        }
    }
    const auto index = [](const SizeCase& size) { return size.profiles == SMALL_PROFILES ? 0 : 1; };
    int saved = 1;
    measureSizes(
        state, sizes, [](SizeCase&) { resetScreen(); },
        [&](SizeCase& size) { saved &= saveConfiguration(configurations[index(size)]); },
        [&](SizeCase& size) { stdioLineWrite(lines[index(size)], "baseline.ini"); }, [](SizeCase&) {});
    if (saved != 1) {
        state.SkipWithError("a save failed");
    }
    freeConfiguration(configurations[0]);
    freeConfiguration(configurations[1]);
}

// The peak resident size, in KiB, of a process that loads the file in directory, or -1.
long peakResidentKiB(const std::string& directory) {
    std::FILE* child = popen((std::string(LOAD_RSS) + " '" + directory + "'").c_str(), "r");
    if (child == nullptr) {
        return -1;
    }
    long kib = -1;
    if (std::fscanf(child, "%ld", &kib) != 1) {
        kib = -1;
    }
    return pclose(child) == 0 ? kib : -1;
}

// Loading 20,000 profiles in a process of its own, against the same process loading a
// file of one profile: what the configuration costs per profile beyond the fixed costs
// (file blocks, screen). A profile needs its record (43 bytes, which the heap rounds up
// to a 64-byte block with its header) and a slot of the table (8 bytes, up to twice
// that while the table grows by doubling).
void BM_PeakMemory(benchmark::State& state) {
    const int profiles = static_cast<int>(state.range(0));
    ScratchDir dir(ramBase());
    std::filesystem::create_directory("many");
    std::filesystem::create_directory("one");
    writeWholeFile("many/pelno.ini", generatedIniText(profiles));
    writeWholeFile("one/pelno.ini", generatedIniText(1));
    long many = 0;
    long one = 0;
    for (auto _ : state) {
        many = peakResidentKiB(dir.path() + "/many");
        one = peakResidentKiB(dir.path() + "/one");
    }
    if (many < 0 || one < 0) {
        state.SkipWithError("the measured process failed");
        return;
    }
    state.counters["peak_kib"] = static_cast<double>(many);
    state.counters["one_profile_kib"] = static_cast<double>(one);
    state.counters["bytes_per_profile"] = static_cast<double>(many - one) * 1024.0 / (profiles - 1);
}

void BM_LoadDisk(benchmark::State& state) { benchLoad(state, diskBase()); }
void BM_LoadRam(benchmark::State& state) { benchLoad(state, ramBase()); }
void BM_SaveDisk(benchmark::State& state) { benchSave(state, diskBase()); }
void BM_SaveRam(benchmark::State& state) { benchSave(state, ramBase()); }

}  // namespace

// In memory first: the disk runs leave the system work to do afterwards (writing back,
// freeing deleted files) that would slow down whatever runs next.
BENCHMARK(BM_LoadRam)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRam)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(LARGE_PROFILES)->Iterations(1);
BENCHMARK(BM_LoadDisk)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDisk)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
