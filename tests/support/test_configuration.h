// A configuration for the screen tests: profiles with the given names in table order,
// every other field zero; released at the end of the test.
#pragma once

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/configuration.h"

// Owns a Configuration for the length of a test, filling it through addProfile and setProfileName,
// the calls that also serve profiles added later with add. The destructor frees the configuration,
// so pointers from get() and references from profile() or add() must not outlive this object.
// Copying is deleted because two owners would free the same configuration twice. A failed
// allocation throws instead of returning null.
class TestConfiguration {
public:
    TestConfiguration(std::initializer_list<const char*> names) : configuration_(newConfiguration()) {
        if (configuration_ == nullptr) {
            throw std::runtime_error("no memory for a test configuration");
        }
        for (const char* name : names) {
            add(name);
        }
    }
    // Profiles named prefix1, prefix2, ... prefix<count>.
    TestConfiguration(const char* prefix, int count) : TestConfiguration({}) {
        // The delegated constructor has finished by now, so the destructor still runs if add
        // throws here.
        for (int i = 1; i <= count; ++i) {
            add((prefix + std::to_string(i)).c_str());
        }
    }
    ~TestConfiguration() { freeConfiguration(configuration_); }
    TestConfiguration(const TestConfiguration&) = delete;
    TestConfiguration& operator=(const TestConfiguration&) = delete;

    Configuration* get() const { return configuration_; }
    // The slot is not checked: it must be from 0 to profileCount - 1.
    Profile& profile(int slot) const { return *configuration_->profiles[slot]; }
    Profile& add(const char* name) {
        Profile* profile = addProfile(configuration_);
        if (profile == nullptr) {
            throw std::runtime_error("no memory for a test profile");
        }
        setProfileName(configuration_, profile, name);
        return *profile;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int slot = 0; slot < configuration_->profileCount; ++slot) {
            // Each name is copied into a string of its own.
            out.emplace_back(configuration_->profiles[slot]->name);
        }
        return out;
    }

private:
    Configuration* configuration_;
};
