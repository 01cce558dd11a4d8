// Loading and saving generated files of 2,000 and 20,000 profiles, each against a plain
// stdio baseline measured in the same run, on a disk and in memory (tmpfs).
//
// Every iteration is one of FileTurns' turns: the program's operation and then its
// baseline, for the small file and then for the large one, so that all four see the
// same state of the machine; the counters are the fastest time of each (whatever else
// runs on the machine only ever adds time), from which the ratios and the growth follow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_files.h"
#include "file_turns.h"

namespace {

constexpr int ITERATIONS = 15;

void benchFiles(benchmark::State& state, FileOperation operation, const std::string& base) {
    FileTurns turns(operation, base);
    for (auto _ : state) {
        state.SetIterationTime(turns.turn());
        if (turns.failure() != nullptr) {
            state.SkipWithError(turns.failure());
            break;
        }
    }
    const char* const prefixes[FILE_SIZES] = {"small_", "large_"};
    for (int size = 0; size < FILE_SIZES; ++size) {
        state.counters[std::string(prefixes[size]) + "ms"] = turns.fastestMs(size);
        state.counters[std::string(prefixes[size]) + "baseline_ms"] = turns.fastestBaselineMs(size);
    }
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

void BM_LoadDisk(benchmark::State& state) { benchFiles(state, FILE_LOAD, diskBase()); }
void BM_LoadRam(benchmark::State& state) { benchFiles(state, FILE_LOAD, ramBase()); }
void BM_SaveDisk(benchmark::State& state) { benchFiles(state, FILE_SAVE, diskBase()); }
void BM_SaveRam(benchmark::State& state) { benchFiles(state, FILE_SAVE, ramBase()); }

}  // namespace

// In memory first: the disk runs leave the system work to do afterwards (writing back,
// freeing deleted files) that would slow down whatever runs next.
BENCHMARK(BM_LoadRam)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRam)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(LARGE_PROFILES)->Iterations(1);
BENCHMARK(BM_LoadDisk)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDisk)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
