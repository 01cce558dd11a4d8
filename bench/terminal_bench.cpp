// What the program costs on a terminal: the time from exec to the banner on the screen,
// against a program that only prints the banner, and the bytes it writes for the first
// drawing of the list and for single keys in the list and the editor, each against the
// fewest bytes that could paint the same change (paint_bound.h) and against what curses
// sends for it (curses_reference.cpp), on xterm-256color and on the linux console.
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
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "paint_bound.h"
#include "pty_session.h"
#include "support/vt_screen.h"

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
std::string answerTo(PtySession& session, const char* key, const char* label) {
    const std::size_t start = session.output().size();
    session.type(key);
    session.waitForQuiet(QUIET, LIMIT);
    std::string bytes = session.output().substr(start);
    dumpKey(label, bytes);
    return bytes;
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

// The keys of a run, in order: Enter for the first drawing of the list, Down from
// "<New>" to the first profile (where every field appears), Down from profile to
// profile four times without scrolling and once with it, then in the editor opened on
// that profile Down to the scale mode, Left to change it, and Tab to the touch-pad panel.
struct Step {
    const char* key;
    const char* label;
};

constexpr Step keySteps[] = {
    {KEY_ENTER, "list_first_draw"},    {KEY_DOWN, "list_down_to_first"}, {KEY_DOWN, "list_down"},
    {KEY_DOWN, "list_down"},           {KEY_DOWN, "list_down"},          {KEY_DOWN, "list_down"},
    {KEY_DOWN, "list_down_scrolling"}, {KEY_ENTER, "editor_open"},       {KEY_DOWN, "editor_down"},
    {KEY_LEFT, "editor_value_change"}, {KEY_TAB, "editor_panel_switch"},
};
constexpr std::size_t STEP_COUNT = sizeof keySteps / sizeof keySteps[0];

// For each key: the program's bytes, the bound, and curses' bytes for the same screens.
struct StepBytes {
    double bytes = 0;
    double text = 0;
    double bound = 0;
    double curses = 0;
};

// The program's run: its bytes for each key, and the screens before the first key and
// after each, as the emulated terminal shows them.
bool runProgram(const std::string& directory, const std::string& type, std::vector<VtScreen>& screens,
                StepBytes (&steps)[STEP_COUNT]) {
    PtySession session(programPath(), {}, directory, type);
    if (!session.waitFor(BANNER_END, 0, LIMIT)) {
        return false;
    }
    session.waitForQuiet(QUIET, QUIET);  // anything after the banner
    VtEmulator terminal;
    terminal.feed(session.output());
    screens.push_back(terminal.screen());
    for (std::size_t i = 0; i < STEP_COUNT; ++i) {
        const std::string bytes = answerTo(session, keySteps[i].key, keySteps[i].label);
        terminal.feed(bytes);
        screens.push_back(terminal.screen());
        steps[i].bytes = static_cast<double>(bytes.size());
        steps[i].text = textBytes(bytes);
    }
    return true;
}

// Curses painting the same screens on the same terminal type: its bytes for each step,
// and the cells where the terminal then shows something else than the program's screen
// (0 unless the emulation or the reference painter is wrong).
bool runCurses(const std::string& directory, const std::string& type, const std::vector<VtScreen>& screens,
               StepBytes (&steps)[STEP_COUNT], int& mismatchedCells) {
    const std::string file = directory + "/screens." + type;
    if (!writeVtScreens(file, screens)) {
        return false;
    }
    PtySession session(CURSES_REFERENCE, {file}, directory, type);
    session.waitForQuiet(QUIET, LIMIT);
    VtEmulator terminal;
    terminal.feed(session.output());
    mismatchedCells = vtChangedCells(terminal.screen(), screens[0]);
    for (std::size_t i = 0; i < STEP_COUNT; ++i) {
        const std::size_t start = session.output().size();
        session.type(" ");
        steps[i].curses = static_cast<double>(session.waitForQuiet(QUIET, LIMIT));
        terminal.feed(std::string_view(session.output()).substr(start));
        mismatchedCells += vtChangedCells(terminal.screen(), screens[i + 1]);
    }
    return true;
}

// The bytes for the first drawing of the list and for single keys, each beside the
// bound for the same two screens and curses' bytes for them. Down in the list is the
// largest of the Downs from profile to profile that do not scroll.
void measureKeys(benchmark::State& state, const std::string& iniText, const std::string& type) {
    ScratchDir dir(diskBase());
    writeWholeFile("pelno.ini", iniText);
    BoundTerminal terminal{};
    if (!loadBoundTerminal(type, terminal)) {
        state.SkipWithError("terminfo does not know the terminal type");
        return;
    }
    for (auto _ : state) {
        std::vector<VtScreen> screens;
        StepBytes steps[STEP_COUNT];
        if (!runProgram(dir.path(), type, screens, steps)) {
            state.SkipWithError("no banner");
            return;
        }
        int mismatchedCells = 0;
        if (!runCurses(dir.path(), type, screens, steps, mismatchedCells)) {
            state.SkipWithError("the reference painter did not run");
            return;
        }
        for (std::size_t i = 0; i < STEP_COUNT; ++i) {
            steps[i].bound = static_cast<double>(paintLowerBound(screens[i], screens[i + 1], terminal));
        }
        state.counters["mismatched_cells"] = mismatchedCells;
        std::size_t largestDown = STEP_COUNT;
        for (std::size_t i = 0; i < STEP_COUNT; ++i) {
            if (std::string_view(keySteps[i].label) == "list_down" &&
                (largestDown == STEP_COUNT || steps[i].bytes > steps[largestDown].bytes)) {
                largestDown = i;
            }
        }
        for (std::size_t i = 0; i < STEP_COUNT; ++i) {
            const std::string label = keySteps[i].label;
            if (label == "list_down_to_first" || (label == "list_down" && i != largestDown)) {
                continue;
            }
            state.counters[label] = steps[i].bytes;
            state.counters[label + "_text"] = steps[i].text;
            state.counters[label + "_bound"] = steps[i].bound;
            state.counters[label + "_curses"] = steps[i].curses;
        }
    }
}

void BM_TerminalBytesSample(benchmark::State& state, const char* type) { measureKeys(state, sampleIniText(), type); }

// The worst case: ten profiles with every key set and every value differing from one
// profile to the next, so that a Down changes every field.
void BM_TerminalBytesAllKeys(benchmark::State& state, const char* type) {
    measureKeys(state, generatedIniText(10), type);
}

}  // namespace

BENCHMARK(BM_StartUp)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalBytesSample, xterm, "xterm-256color")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalBytesSample, linux, "linux")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalBytesAllKeys, xterm, "xterm-256color")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalBytesAllKeys, linux, "linux")->Iterations(1)->Unit(benchmark::kMillisecond);
