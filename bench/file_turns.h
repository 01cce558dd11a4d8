// The load and save benchmarks' measurement, apart from any benchmark library, so that
// the builds without Google Benchmark (Windows, run under wine) time the very same
// work: the generated files of 2,000 and 20,000 profiles, each in a directory of its
// own as pelno.ini, the program's operation and its stdio baseline taking turns.
#pragma once

#include <string>
#include <vector>

#include "bench_files.h"

struct Configuration;

inline constexpr int SMALL_PROFILES = 2000;
inline constexpr int LARGE_PROFILES = 20000;
inline constexpr int FILE_SIZES = 2;  // index 0 the small file, 1 the large one

enum FileOperation {
    FILE_LOAD,  // loadConfiguration against stdioLineCopy into a second file
    FILE_SAVE,  // saveConfiguration against stdioLineWrite into a file that exists
};

// The two files under a scratch directory of base, set up for one operation, and the
// times of every turn taken.
class FileTurns {
public:
    FileTurns(FileOperation operation, const std::string& base);
    ~FileTurns();
    FileTurns(const FileTurns&) = delete;
    FileTurns& operator=(const FileTurns&) = delete;

    // One turn: for the small file and then the large one, the operation and then its
    // baseline, each timed on its own (so that all four see the same state of the
    // machine). Answers the seconds the two operations took together.
    double turn();

    // nullptr while every operation did what it should, else what went wrong.
    const char* failure() const { return failure_; }

    // The fastest time, in milliseconds, of the operation and of the baseline on the
    // file of index size: whatever else runs on the machine only ever adds time.
    double fastestMs(int size) const { return fastest(subjectTimes_[size]) * 1e3; }
    double fastestBaselineMs(int size) const { return fastest(baselineTimes_[size]) * 1e3; }

private:
    FileOperation operation_;
    ScratchDir dir_;
    std::string directories_[FILE_SIZES];
    Configuration* configurations_[FILE_SIZES] = {};  // FILE_SAVE: what is saved
    std::vector<std::string> lines_[FILE_SIZES];      // FILE_SAVE: what the baseline writes
    std::vector<double> subjectTimes_[FILE_SIZES];
    std::vector<double> baselineTimes_[FILE_SIZES];
    const char* failure_ = nullptr;
};
