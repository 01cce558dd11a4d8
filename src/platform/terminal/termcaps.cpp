#include "platform/terminal/termcaps.h"

#include <term.h>

#include <cstring>

namespace {

// tputs hands each byte to a function without a context: where it collects, for the
// one call that runs.
std::string* tputsOutput = nullptr;

int collectTputsByte(int byte) {
    tputsOutput->push_back(static_cast<char>(byte));
    return byte;
}

}  // namespace

const char* capability(const char* name) {
    char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string sendable(const char* text) {
    if (text == nullptr) {
        return "";
    }
    // The padding's own text must never reach the terminal.
    if (std::strstr(text, "$<") == nullptr) {
        return text;
    }
    std::string out;
    tputsOutput = &out;
    tputs(text, 1, collectTputsByte);
    tputsOutput = nullptr;
    return out;
}

std::string capabilityText(const char* name) { return sendable(capability(name)); }
