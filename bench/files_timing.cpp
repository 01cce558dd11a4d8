// The load and save benchmarks of pelnocfg_bench_files for a build without Google
// Benchmark (the Windows program, run under wine): the same turns on the same generated
// files, the fastest of each, printed on standard output as Google Benchmark's JSON
// with the same names and counters, so that bench/table.py reads it as it reads the
// other runs. The clock is std::chrono::steady_clock (QueryPerformanceCounter on
// Windows).
//
//   pelnocfg_bench_files_timing [--iterations=N]
//
// The files go to $PELNOCFG_BENCH_DISK and $PELNOCFG_BENCH_RAM as in the other file
// benchmarks (see bench_files.h); without a place in memory the two in-memory runs are
// left out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "bench_files.h"
#include "file_turns.h"

namespace {

constexpr int DEFAULT_ITERATIONS = 15;

struct Run {
    const char* name;
    FileOperation operation;
    std::string base;
    int iterations;
    double meanMs;  // of a turn's two operations together, as Google Benchmark's real_time
    double fastest[FILE_SIZES];
    double fastestBaseline[FILE_SIZES];
    std::string error;
};

void measure(Run& run) {
    try {
        FileTurns turns(run.operation, run.base);
        double total = 0;
        for (int i = 0; i < run.iterations && turns.failure() == nullptr; ++i) {
            total += turns.turn();
        }
        if (turns.failure() != nullptr) {
            run.error = turns.failure();
            return;
        }
        run.meanMs = total * 1e3 / run.iterations;
        for (int size = 0; size < FILE_SIZES; ++size) {
            run.fastest[size] = turns.fastestMs(size);
            run.fastestBaseline[size] = turns.fastestBaselineMs(size);
        }
    } catch (const std::exception& error) {
        run.error = error.what();
    }
}

// A string as a JSON string: quotes, backslashes (a Windows path has them) and control
// characters escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void printJson(const std::vector<Run>& runs, const char* program) {
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
    std::printf("{\n  \"context\": {\n    \"date\": %s,\n    \"executable\": %s,\n", quoted(date).c_str(),
                quoted(program).c_str());
    std::printf("    \"timer\": \"std::chrono::steady_clock\",\n    \"library_build_type\": \"none\"\n  },\n");
    std::printf("  \"benchmarks\": [");
    const char* separator = "\n";
    for (const Run& run : runs) {
        const std::string name =
            std::string(run.name) + "/iterations:" + std::to_string(run.iterations) + "/manual_time";
        std::printf("%s    {\n      \"name\": %s,\n      \"run_name\": %s,\n      \"run_type\": \"iteration\",\n",
                    separator, quoted(name).c_str(), quoted(name).c_str());
        separator = ",\n";
        std::printf("      \"iterations\": %d,\n", run.iterations);
        if (!run.error.empty()) {
            std::printf("      \"error_occurred\": true,\n      \"error_message\": %s\n    }",
                        quoted(run.error).c_str());
            continue;
        }
        std::printf("      \"real_time\": %.6f,\n      \"time_unit\": \"ms\",\n", run.meanMs);
        const char* const prefixes[FILE_SIZES] = {"small_", "large_"};
        for (int size = 0; size < FILE_SIZES; ++size) {
            std::printf("      \"%sms\": %.6f,\n      \"%sbaseline_ms\": %.6f%s\n", prefixes[size], run.fastest[size],
                        prefixes[size], run.fastestBaseline[size], size + 1 < FILE_SIZES ? "," : "");
        }
        std::printf("    }");
    }
    std::printf("\n  ]\n}\n");
}

}  // namespace

int main(int argc, char** argv) {
    int iterations = DEFAULT_ITERATIONS;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--iterations=", 13) == 0 && std::atoi(argv[i] + 13) > 0) {
            iterations = std::atoi(argv[i] + 13);
        } else {
            std::fprintf(stderr, "usage: %s [--iterations=N]\n", argv[0]);
            return 2;
        }
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the JSON's lines end in LF, as on Linux
#endif
    // In memory first: the disk runs leave the system work to do afterwards (writing
    // back, freeing deleted files) that would slow down whatever runs next.
    std::vector<Run> runs;
    if (!ramBase().empty()) {
        runs.push_back({"BM_LoadRam", FILE_LOAD, ramBase(), iterations, 0, {}, {}, {}});
        runs.push_back({"BM_SaveRam", FILE_SAVE, ramBase(), iterations, 0, {}, {}, {}});
    }
    runs.push_back({"BM_LoadDisk", FILE_LOAD, diskBase(), iterations, 0, {}, {}, {}});
    runs.push_back({"BM_SaveDisk", FILE_SAVE, diskBase(), iterations, 0, {}, {}, {}});
    bool failed = false;
    for (Run& run : runs) {
        std::fprintf(stderr, "%s in %s\n", run.name, run.base.c_str());
        measure(run);
        if (!run.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", run.name, run.error.c_str());
            failed = true;
        }
    }
    printJson(runs, argv[0]);
    return failed ? 1 : 0;
}
