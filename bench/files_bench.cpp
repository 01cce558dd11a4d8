// Loading and saving generated files of 2,000 and 20,000 profiles, each against a plain
// stdio baseline measured in the same run, on a disk and in memory (tmpfs).
//
// Every iteration times the program's operation and then its baseline, so that both
// see the same state of the machine; the counters are the medians and their ratio.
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

double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs subject and baseline once per iteration; reports the subject's time as the
// iteration time and the medians as counters (milliseconds).
void measurePair(benchmark::State& state, const std::function<void()>& subject, const std::function<void()>& baseline,
                 const std::function<void()>& between = {}) {
    std::vector<double> subjectTimes;
    std::vector<double> baselineTimes;
    for (auto _ : state) {
        const double subjectSeconds = secondsOf(subject);
        if (between) {
            between();
        }
        const double baselineSeconds = secondsOf(baseline);
        state.SetIterationTime(subjectSeconds);
        subjectTimes.push_back(subjectSeconds);
        baselineTimes.push_back(baselineSeconds);
    }
    const double subjectMedian = median(subjectTimes);
    const double baselineMedian = median(baselineTimes);
    state.counters["ms"] = subjectMedian * 1e3;
    state.counters["baseline_ms"] = baselineMedian * 1e3;
    state.counters["ratio"] = baselineMedian > 0 ? subjectMedian / baselineMedian : 0;
}

Configuration* loadOrFail(benchmark::State& state) {
    Configuration* configuration = loadConfiguration();
    if (configuration == nullptr) {
        state.SkipWithError("the generated file did not load");
    }
    return configuration;
}

void benchLoad(benchmark::State& state, const std::string& base) {
    const int profiles = static_cast<int>(state.range(0));
    ScratchDir dir(base);
    writeWholeFile("pelno.ini", generatedIniText(profiles));
    Configuration* loaded = nullptr;
    measurePair(
        state, [&] { loaded = loadConfiguration(); }, [] { stdioLineCopy("pelno.ini", "copy.ini"); },
        [&] {
            if (loaded == nullptr || loaded->profileCount != profiles) {
                state.SkipWithError("the generated file did not load");
            }
            freeConfiguration(loaded);
            loaded = nullptr;
            resetScreen();
        });
}

void benchSave(benchmark::State& state, const std::string& base) {
    const int profiles = static_cast<int>(state.range(0));
    ScratchDir dir(base);
    const std::string text = generatedIniText(profiles);
    writeWholeFile("pelno.ini", text);
    writeWholeFile("baseline.ini", text);
    const std::vector<std::string> lines = splitLines(text);
    Configuration* configuration = loadOrFail(state);
    if (configuration == nullptr) {
        return;
    }
    int saved = 1;
    measurePair(
        state, [&] { saved &= saveConfiguration(configuration); }, [&] { stdioLineWrite(lines, "baseline.ini"); },
        [] { resetScreen(); });
    if (saved != 1) {
        state.SkipWithError("a save failed");
    }
    freeConfiguration(configuration);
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

constexpr int ITERATIONS = 15;

}  // namespace

BENCHMARK(BM_LoadDisk)->Arg(2000)->Arg(20000)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRam)->Arg(2000)->Arg(20000)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDisk)->Arg(2000)->Arg(20000)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(20000)->Iterations(1);
BENCHMARK(BM_SaveRam)->Arg(2000)->Arg(20000)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
