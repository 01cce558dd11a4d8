// Adding profiles through the list screen's create path, 2,000 and 20,000 of them: how
// the cost grows with the number of profiles already there.
//
// Each profile is made by one run of the list screen, the way a user makes one: Enter on
// "<New>", the name, Enter; Escape leaves the editor that opens on it; Escape, Right,
// Enter answer "Don't Save". A run starts on "<New>", so no key is spent walking back
// up the growing list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_files.h"
#include "config/configuration.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/profilelist.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DosKey ENTER{'\r', false};
constexpr DosKey ESCAPE{27, false};
constexpr DosKey RIGHT{SCAN_RIGHT, true};

// The keys that make one profile named name and leave the screen without saving.
void keysForProfile(std::vector<DosKey>& keys, const std::string& name) {
    keys.clear();
    keys.push_back(ENTER);
    for (char c : name) {
        keys.push_back(DosKey{static_cast<uint8_t>(c), false});
    }
    keys.push_back(ENTER);
    keys.push_back(ESCAPE);  // leaves the profile editor
    keys.push_back(ESCAPE);  // asks whether to save
    keys.push_back(RIGHT);   // "Don't Save"
    keys.push_back(ENTER);
}

// Names "n0", "n1", ... in base 36: at most 8 characters for any count the table holds.
std::string profileName(int number) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = "n";
    std::string reversed;
    do {
        reversed += digits[number % 36];
        number /= 36;
    } while (number > 0);
    name.append(reversed.rbegin(), reversed.rend());
    return name;
}

void BM_CreateProfiles(benchmark::State& state) {
    const int profiles = static_cast<int>(state.range(0));
    std::vector<DosKey> keys;
    std::size_t next = 0;
    setKeySource([&]() {
        if (next >= keys.size()) {
            throw std::runtime_error("the create script ran out of keys");
        }
        return keys[next++];
    });
    std::vector<double> times;
    for (auto _ : state) {
        Configuration* configuration = newConfiguration();
        Profile* standard = configuration != nullptr ? addProfile(configuration) : nullptr;
        if (standard == nullptr) {
            state.SkipWithError("out of memory");
            return;
        }
        std::strcpy(standard->name, "default");
        resetScreen();
        const auto start = Clock::now();
        for (int p = 0; p < profiles; ++p) {
            keysForProfile(keys, profileName(p));
            next = 0;
            runProfileList(configuration);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        if (configuration->profileCount != profiles + 1) {
            state.SkipWithError("not every profile was made");
        }
        freeConfiguration(configuration);
    }
    state.counters["ms"] = median(times) * 1e3;
    state.counters["per_profile_us"] = median(times) * 1e6 / profiles;
}

}  // namespace

BENCHMARK(BM_CreateProfiles)->Arg(2000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
