// The runs every console's harness plays alike (tests/support/scenarios/, which
// tests/support/scenario.py reads for DOSBox too): the steps of keys to press and of
// texts to wait for, written once, and a player that turns them into one harness's keys
// and screen reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ScenarioStep {
    std::string verb;                // keys, capture, wait, row, look
    std::vector<std::string> words;  // a wait's text as the screen shows it
    int line;                        // in the scenario's file, for the messages
};

struct Scenario {
    std::string name;
    std::string fixture;  // under tests/fixtures
    std::string saves;    // under tests/fixtures; empty when the run saves nothing
    std::vector<ScenarioStep> steps;
};

// The scenario in tests/support/scenarios/NAME.txt. A file that is missing or does not
// read ends the test program with a message, as a missing expected text does.
const Scenario& scenario(std::string_view name);

// What a harness does for the steps: keys are given by the scenario's names (Enter,
// Escape, Up, Down, Left, Right, Delete, Backspace, Ctrl-C, Ctrl-Z, Ctrl-\, or one
// character).
class ScenarioPlayer {
public:
    virtual ~ScenarioPlayer() = default;
    virtual void pressKey(const std::string& key) = 0;
    // Letters (capitals with Shift) and digits.
    virtual void typeText(const std::string& text) = 0;
    // The key at the capture prompt; by default pressed as any other.
    virtual void pressCapturedKey(const std::string& key) { pressKey(key); }
    // Polls until holds(screen lines) is true; false after the harness's timeout.
    virtual bool waitForScreen(const std::string& what, bool (*holds)(const std::string& screen, void* context),
                               void* context) = 0;
    // The character's attribute at the place given from where text starts, or -1 when
    // the harness cannot see colours (or the text is not shown).
    virtual int attributeNear(const std::string& /*text*/, int /*offset*/) { return -1; }
    // The screen as text, for the messages of a step that failed.
    virtual std::string screenText() = 0;
};

// Plays every step, each a test failure when it does not come true; stops at the first
// wait that fails. Answers whether all came true.
bool playScenario(const Scenario& played, ScenarioPlayer& player);
