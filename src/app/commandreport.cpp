#include "app/commandreport.h"

#include <cstring>
#include <string_view>

namespace {

// The console texts of a load and a save that tell how far it got, as they are printed.
constexpr std::string_view progressTexts[] = {
    "\r\nOpening Config File",     "...",
    "OK!\r\nParsing File...",      "OK!\r\n",
    "\r\nSaving configuration...", "Warning: Ignored unknown Options.\r\n",
};
constexpr std::string_view TRYING = "\r\nTrying ";

constexpr std::string_view READ_HEAD = "Error reading Config File:";

void append(char* out, std::size_t size, std::size_t* used, std::string_view text) {
    const std::size_t room = size - 1 - *used;
    const std::size_t taken = text.size() < room ? text.size() : room;
    std::memcpy(out + *used, text.data(), taken);
    *used += taken;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && std::string_view(text.data(), start.size()) == start;
}

// N of a line "Syntax Error on Line N:" or "Line N:"; 0 for any other line.
uint32_t numberedLine(std::string_view text) {
    constexpr std::string_view SYNTAX = "Syntax Error on ";
    if (startsWith(text, SYNTAX)) {
        text.remove_prefix(SYNTAX.size());
    }
    constexpr std::string_view LINE = "Line ";
    if (text.size() < LINE.size() + 2 || !startsWith(text, LINE) || text.back() != ':') {
        return 0;
    }
    text.remove_prefix(LINE.size());
    text.remove_suffix(1);
    uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return number;
}

// The next line of text from at on, without its line end; at moves past it.
std::string_view nextLine(std::string_view text, std::size_t* at) {
    const std::size_t found = text.find('\n', *at);
    const std::size_t end = found == std::string_view::npos ? text.size() : found;
    std::string_view line(text.data() + *at, end - *at);
    *at = found == std::string_view::npos ? text.size() : found + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == '\r' || line.front() == ' ')) {
        line.remove_prefix(1);
    }
    return line;
}

}  // namespace

void clearReport(ConsoleReport& report) {
    report.messageLength = 0;
    report.triedLength = 0;
    report.lastTried = nullptr;
    report.nameNext = false;
}

void takeConsoleText(const char* bytes, std::size_t length, void* context) {
    ConsoleReport& report = *static_cast<ConsoleReport*>(context);
    const std::string_view text(bytes, length);
    if (report.nameNext) {
        report.nameNext = false;
        if (report.triedLength + length + 1 <= ConsoleReport::TRIED_BYTES) {
            std::memcpy(report.tried + report.triedLength, bytes, length);
            report.tried[report.triedLength + length] = '\0';
            report.lastTried = report.tried + report.triedLength;
            report.triedLength += length + 1;
        }
        return;
    }
    if (text == TRYING) {
        report.nameNext = true;
        return;
    }
    for (const std::string_view progress : progressTexts) {
        if (text == progress) {
            return;
        }
    }
    const std::size_t room = ConsoleReport::MESSAGE_BYTES - report.messageLength;
    const std::size_t taken = length < room ? length : room;
    std::memcpy(report.message + report.messageLength, bytes, taken);
    report.messageLength += taken;
}

void messageLine(const char* message, std::size_t length, char* out, std::size_t size, uint32_t* line) {
    *line = 0;
    std::size_t used = 0;
    const std::string_view text(message, length);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view part = nextLine(text, &at);
        if (part.empty()) {
            continue;
        }
        if (part == READ_HEAD) {
            std::size_t after = at;
            std::string_view numbered = nextLine(text, &after);
            while (numbered.empty() && after < text.size()) {
                numbered = nextLine(text, &after);
            }
            const uint32_t number = numberedLine(numbered);
            if (number != 0) {
                *line = number;
                at = after;
                continue;
            }
        }
        if (startsWith(part, ": ") && used > 0 && out[used - 1] == ':') {
            --used;
        } else if (used > 0) {
            append(out, size, &used, " ");
        }
        append(out, size, &used, part);
    }
    out[used] = '\0';
}
