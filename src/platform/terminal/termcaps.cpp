#include "platform/terminal/termcaps.h"

#include <term.h>

#include <cstddef>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the padding mark at text ("$<", a delay of digits with an optional
// decimal, '*' and '/' flags, ">"), or 0 when none starts there.
std::size_t paddingLength(const char* text) {
    if (text[0] != '$' || text[1] != '<') {
        return 0;
    }
    const char* at = text + 2;
    bool digits = false;
    while (isDigit(*at)) {
        ++at;
        digits = true;
    }
    if (*at == '.') {
        ++at;
        while (isDigit(*at)) {
            ++at;
            digits = true;
        }
    }
    while (*at == '*' || *at == '/') {
        ++at;
    }
    return digits && *at == '>' ? static_cast<std::size_t>(at + 1 - text) : 0;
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
    // The padding marks are taken out, never waited for: no terminal painted today needs
    // the delay, and tputs would sleep it out (a type's "$<99999>" for minutes a string).
    // A mark of another shape is text, as tputs takes it.
    std::string out;
    for (const char* at = text; *at != '\0';) {
        const std::size_t padding = paddingLength(at);
        if (padding != 0) {
            at += padding;
        } else {
            out.push_back(*at++);
        }
    }
    return out;
}

std::string capabilityText(const char* name) { return sendable(capability(name)); }
