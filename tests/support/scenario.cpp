#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "support/expected.h"

namespace {

std::filesystem::path scenarioDir() { return std::filesystem::path(FIXTURE_DIR) / ".." / "support" / "scenarios"; }

[[noreturn]] void unreadable(const std::string& name, int line, const std::string& what) {
    std::fprintf(stderr, "scenario %s, line %d: %s\n", name.c_str(), line, what.c_str());
    std::abort();
}

struct Word {
    std::string text;
    bool quoted;
};

// The words of a line: apart by spaces, a word in double quotes kept whole.
std::vector<Word> wordsOf(const std::string& name, int lineNumber, const std::string& line) {
    std::vector<Word> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            if (end == std::string::npos) {
                unreadable(name, lineNumber, "a quoted text without its end");
            }
            words.push_back(Word{line.substr(at + 1, end - at - 1), true});
            at = end + 1;
        } else {
            const std::size_t end = line.find(' ', at);
            words.push_back(Word{line.substr(at, end - at), false});
            at = end;
        }
    }
    return words;
}

Scenario readScenario(const std::string& name) {
    std::ifstream in(scenarioDir() / (name + ".txt"), std::ios::binary);
    if (!in) {
        unreadable(name, 0, "no file " + (scenarioDir() / (name + ".txt")).string());
    }
    const std::map<std::string, std::size_t> counts = {{"keys", 1}, {"type", 1}, {"capture", 1}, {"wait", 1},
                                                       {"row", 2},  {"look", 3}, {"fixture", 1}, {"saves", 1}};
    Scenario played{name, "", "", {}};
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<Word> read = wordsOf(name, lineNumber, line);
        const std::string verb = read.front().text;
        read.erase(read.begin());
        std::vector<std::string> words;
        words.reserve(read.size());
        for (const Word& word : read) {
            // A wait's word not in quotes is the name of an expected text.
            words.push_back(verb == "wait" && !word.quoted ? std::string(expectedText(word.text)) : word.text);
        }
        const auto count = counts.find(verb);
        if (count == counts.end()) {
            unreadable(name, lineNumber, "no step \"" + verb + "\"");
        }
        if (verb == "keys" ? words.empty() : words.size() != count->second) {
            unreadable(name, lineNumber, "\"" + verb + "\" with the wrong number of words");
        }
        if (verb == "fixture") {
            played.fixture = words[0];
        } else if (verb == "saves") {
            played.saves = words[0];
        } else {
            played.steps.push_back(ScenarioStep{verb, words, lineNumber});
        }
    }
    if (played.fixture.empty()) {
        unreadable(name, lineNumber, "no fixture");
    }
    return played;
}

struct RowShows {
    const std::string* first;
    const std::string* second;
};

bool rowShows(const std::string& screen, void* context) {
    const auto* row = static_cast<const RowShows*>(context);
    const std::size_t at = screen.find(*row->first);
    if (at == std::string::npos) {
        return false;
    }
    const std::size_t start = screen.rfind('\n', at) + 1;
    const std::size_t end = screen.find('\n', at);
    return screen.substr(start, end == std::string::npos ? std::string::npos : end - start).find(*row->second) !=
           std::string::npos;
}

bool shows(const std::string& screen, void* context) {
    return screen.find(*static_cast<const std::string*>(context)) != std::string::npos;
}

}  // namespace

const Scenario& scenario(std::string_view name) {
    static std::map<std::string, std::unique_ptr<Scenario>, std::less<>> read;
    const auto found = read.find(name);
    if (found != read.end()) {
        return *found->second;
    }
    auto made = std::make_unique<Scenario>(readScenario(std::string(name)));
    return *read.emplace(std::string(name), std::move(made)).first->second;
}

bool playScenario(const Scenario& played, ScenarioPlayer& player) {
    for (const ScenarioStep& step : played.steps) {
        const std::string where = played.name + ", line " + std::to_string(step.line) + ": " + step.verb;
        if (step.verb == "keys") {
            for (const std::string& key : step.words) {
                player.pressKey(key);
            }
        } else if (step.verb == "type") {
            player.typeText(step.words[0]);
        } else if (step.verb == "capture") {
            player.pressCapturedKey(step.words[0]);
        } else if (step.verb == "wait") {
            std::string text = step.words[0];
            if (!player.waitForScreen(text, shows, &text)) {
                ADD_FAILURE() << where << " \"" << text << "\" never shown\n" << player.screenText();
                return false;
            }
        } else if (step.verb == "row") {
            RowShows row{&step.words[0], &step.words[1]};
            if (!player.waitForScreen(step.words[0], rowShows, &row)) {
                ADD_FAILURE() << where << " the row of \"" << step.words[0] << "\" never shows \"" << step.words[1]
                              << "\"\n"
                              << player.screenText();
                return false;
            }
        } else if (step.verb == "look") {
            const int attribute = player.attributeNear(step.words[0], std::stoi(step.words[1]));
            if (attribute >= 0) {
                EXPECT_EQ(attribute, std::stoi(step.words[2], nullptr, 16)) << where << "\n" << player.screenText();
            }
        }
    }
    return true;
}
