// What the program costs on a terminal: the time from exec to the banner on the screen,
// against a program that only prints the banner, and the bytes it writes for the first
// drawing of the list and for single keys in the list and the editor.
//
// The program runs under a pseudo-terminal (see pty_session.h). The answer to a key is
// complete once the program has been quiet for QUIET: it redraws in well under a
// millisecond and then waits for the next key.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "pty_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto QUIET = 100ms;
constexpr auto LIMIT = 5s;
// The banner's last line: once it is on the terminal, the whole banner is.
constexpr const char* BANNER_END = "[ESCAPE] Exit";

constexpr const char* KEY_DOWN = "\x1b[B";
constexpr const char* KEY_LEFT = "\x1b[D";
constexpr const char* KEY_ENTER = "\r";
constexpr const char* KEY_TAB = "\t";

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// The program measured: $PELNOCFG_BENCH_PROGRAM, or the one built beside the benchmarks.
std::string programPath() { return fromEnvironment("PELNOCFG_BENCH_PROGRAM", PELNOCFG_PROGRAM); }

// With $PELNOCFG_BENCH_DUMP naming a file, the bytes of each measured key are written
// there, one line each, escapes made visible, for looking at where the bytes go.
void dumpKey(const char* label, const std::string& bytes) {
    const std::string path = fromEnvironment("PELNOCFG_BENCH_DUMP", "");
    if (path.empty()) {
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << label << " (" << bytes.size() << "): ";
    for (char c : bytes) {
        if (c == '\x1b') {
            out << "\\e";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out << '^' << static_cast<char>(c + 0x40);
        } else {
            out << c;
        }
    }
    out << "\n";
}

// Seconds from the start of program to the banner's last line on the terminal.
double secondsToBanner(const std::string& program, const std::string& directory) {
    const auto start = Clock::now();
    PtySession session(program, {}, directory);
    if (!session.waitFor(BANNER_END, 0, LIMIT)) {
        throw std::runtime_error(program + " showed no banner");
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StartUp(benchmark::State& state) {
    ScratchDir dir(diskBase());
    std::vector<double> programTimes;
    std::vector<double> baselineTimes;
    for (auto _ : state) {
        const double programSeconds = secondsToBanner(programPath(), dir.path());
        const double baselineSeconds = secondsToBanner(BANNER_PRINT, dir.path());
        state.SetIterationTime(programSeconds);
        programTimes.push_back(programSeconds);
        baselineTimes.push_back(baselineSeconds);
    }
    const double programFastest = fastest(programTimes);
    const double baselineFastest = fastest(baselineTimes);
    state.counters["ms"] = programFastest * 1e3;
    state.counters["baseline_ms"] = baselineFastest * 1e3;
    state.counters["ratio"] = programFastest / baselineFastest;
}

// The bytes of output that are characters shown, not control sequences or cursor steps:
// what no painting can do without.
double textBytes(const std::string& bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) {
                ++i;
            }
        } else if (c == '\x1b') {
            i += 2;  // a character set choice: ESC ( B and the like
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            ++count;
        }
    }
    return static_cast<double>(count);
}

// The bytes for one key, once its answer has come in whole.
double bytesFor(PtySession& session, const char* key, const char* label = "") {
    const std::size_t start = session.output().size();
    session.type(key);
    const std::size_t count = session.waitForQuiet(QUIET, LIMIT);
    dumpKey(label, session.output().substr(start));
    return static_cast<double>(count);
}

// The sample file's profiles (default, shooter, puzzle) and copies of the last two
// under new names, ten in all, so that the list of eleven entries scrolls past its six
// rows. Neighbours differ the way a user's profiles do: in a few values.
std::string sampleIniText() {
    std::ifstream in(std::string(PELNOCFG_SOURCE_DIR) + "/examples/pelno.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t shooter = text.find("[shooter]");
    if (shooter == std::string::npos) {
        throw std::runtime_error("the sample file has no [shooter] section");
    }
    const std::string games = text.substr(shooter);
    for (int copy = 2; copy <= 5; ++copy) {
        std::string renamed;
        std::size_t from = 0;
        for (std::size_t close = games.find(']'); close != std::string::npos; close = games.find(']', close + 1)) {
            renamed += games.substr(from, close - from) + std::to_string(copy);  // "[shooter]" becomes "[shooter2]"
            from = close;
        }
        text += "\n" + renamed + games.substr(from);
    }
    return text;
}

// The bytes for the first drawing of the list and for single keys: Down in the list
// (the largest of the Downs from profile to profile that do not scroll, and the one that
// scrolls), then in the editor opened on that profile Down to the scale mode, Left to
// change it, and Tab to the touch-pad panel.
void measureKeys(benchmark::State& state, const std::string& iniText) {
    ScratchDir dir(diskBase());
    writeWholeFile("pelno.ini", iniText);
    for (auto _ : state) {
        PtySession session(programPath(), {}, dir.path());
        if (!session.waitFor(BANNER_END, 0, LIMIT)) {
            state.SkipWithError("no banner");
            return;
        }
        session.waitForQuiet(QUIET, QUIET);  // anything after the banner
        state.counters["list_first_draw"] = bytesFor(session, KEY_ENTER, "list_first_draw");
        bytesFor(session, KEY_DOWN, "list_down_to_first");  // from "<New>": every field appears
        double largestDown = 0;
        for (int row = 3; row <= 6; ++row) {
            const std::size_t start = session.output().size();
            const double bytes = bytesFor(session, KEY_DOWN, "list_down");
            if (bytes > largestDown) {
                largestDown = bytes;
                state.counters["list_down_text"] = textBytes(session.output().substr(start));
            }
        }
        state.counters["list_down"] = largestDown;
        const std::size_t start = session.output().size();
        state.counters["list_down_scrolling"] = bytesFor(session, KEY_DOWN, "list_down_scrolling");
        state.counters["list_down_scrolling_text"] = textBytes(session.output().substr(start));
        state.counters["editor_open"] = bytesFor(session, KEY_ENTER, "editor_open");
        state.counters["editor_down"] = bytesFor(session, KEY_DOWN, "editor_down");
        state.counters["editor_value_change"] = bytesFor(session, KEY_LEFT, "editor_value_change");
        state.counters["editor_panel_switch"] = bytesFor(session, KEY_TAB, "editor_panel_switch");
    }
}

void BM_TerminalBytesSample(benchmark::State& state) { measureKeys(state, sampleIniText()); }

// The worst case: ten profiles with every key set and every value differing from one
// profile to the next, so that a Down changes every field.
void BM_TerminalBytesAllKeys(benchmark::State& state) { measureKeys(state, generatedIniText(10)); }

}  // namespace

BENCHMARK(BM_StartUp)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalBytesSample)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalBytesAllKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
