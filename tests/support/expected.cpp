/*
 * Looks up expected texts by name and reads whole expected files, both from a directory located
 * relative to FIXTURE_DIR. The named texts are parsed from texts.txt once, at the first lookup,
 * into a map that later lookups share, while a whole file is read anew on every call. Whatever
 * cannot be found ends in missing(), which aborts the process, so callers get no error value to
 * check.
 */
#include "support/expected.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The set lies beside the fixtures: FIXTURE_DIR is what every test program is given.
std::filesystem::path expectedDir() { return std::filesystem::path(FIXTURE_DIR) / ".." / "support" / "expected"; }

[[noreturn]] void missing(const std::string& what) {
    std::fprintf(stderr, "expected set: %s missing in %s\n", what.c_str(), expectedDir().string().c_str());
    std::abort();
}

std::map<std::string, std::string, std::less<>> readTexts() {
    std::ifstream in(expectedDir() / "texts.txt", std::ios::binary);
    if (!in) {
        missing("texts.txt");
    }
    std::map<std::string, std::string, std::less<>> texts;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t nameEnd = line.find(' ');
        const std::size_t textStart = line.find_first_not_of(' ', nameEnd);
        // A line without a space gives npos for both positions. "ok   OK!" gives 2 and 5, so "ok"
        // maps to "OK!".
        if (nameEnd == std::string::npos || textStart == std::string::npos) {
            missing("the text of \"" + line + "\"");
        }
        // A name that occurs twice keeps its later text.
        texts[line.substr(0, nameEnd)] = line.substr(textStart);
    }
    return texts;
}

}  // namespace

const char* expectedText(std::string_view name) {
    // Static, so the pointers returned below stay valid between calls.
    static const std::map<std::string, std::string, std::less<>> texts = readTexts();
    const auto found = texts.find(name);
    if (found == texts.end()) {
        missing("the text \"" + std::string(name) + "\"");
    }
    return found->second.c_str();
}

std::string expectedText(std::string_view name, std::string_view word) {
    std::string text = expectedText(name);
    const std::size_t at = text.find("{}");
    if (at == std::string::npos) {
        missing("\"{}\" in the text \"" + std::string(name) + "\"");
    }
    // Only the first "{}" is replaced.
    return text.replace(at, 2, word);
}

std::string expectedFile(std::string_view fileName) {
    std::ifstream in(expectedDir() / fileName, std::ios::binary);
    if (!in) {
        missing(std::string(fileName));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
