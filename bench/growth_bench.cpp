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
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "config/configuration.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/profilelist.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SMALL_PROFILES = 2000;
constexpr int LARGE_PROFILES = 20000;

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

// Makes profiles profiles in a configuration that holds "default"; answers the seconds.
double secondsToCreate(int profiles, std::vector<DosKey>& keys, std::size_t& next) {
    Configuration* configuration = newConfiguration();
    Profile* standard = configuration != nullptr ? addProfile(configuration) : nullptr;
    if (standard == nullptr) {
        throw std::runtime_error("out of memory");
    }
    setProfileName(configuration, standard, "default");
    resetScreen();
    const auto start = Clock::now();
    for (int p = 0; p < profiles; ++p) {
        keysForProfile(keys, profileName(p));
        next = 0;
        runProfileList(configuration);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool complete = configuration->profileCount == profiles + 1;
    freeConfiguration(configuration);
    if (!complete) {
        throw std::runtime_error("not every profile was made");
    }
    return seconds;
}

// Each iteration makes 2,000 profiles and then 20,000, so that both see the same state
// of the machine; the counters are the fastest of each.
void BM_CreateProfiles(benchmark::State& state) {
    struct KeyScript {
        std::vector<DosKey> keys;
        std::size_t next = 0;
    } script;
    setKeySource(
        [](void* context) {
            KeyScript& s = *static_cast<KeyScript*>(context);
            if (s.next >= s.keys.size()) {
                throw std::runtime_error("the create script ran out of keys");
            }
            return s.keys[s.next++];
        },
        &script);
    std::vector<DosKey>& keys = script.keys;
    std::size_t& next = script.next;
    std::vector<double> small;
    std::vector<double> large;
    for (auto _ : state) {
        small.push_back(secondsToCreate(SMALL_PROFILES, keys, next));
        large.push_back(secondsToCreate(LARGE_PROFILES, keys, next));
        state.SetIterationTime(small.back() + large.back());
    }
    state.counters["small_ms"] = fastest(small) * 1e3;
    state.counters["large_ms"] = fastest(large) * 1e3;
}

}  // namespace

BENCHMARK(BM_CreateProfiles)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
