// What the reader's backup holds once it copied lines of an INI file's bytes: the text
// read stops at 0x1A and loses its carriage returns, and each line feed is written back
// as CR LF. Shared by the reader's tests and its fuzz target, as is the same text with
// the line ends the editor writes.
#pragma once

#include <string>
#include <string_view>

inline constexpr int ALL_LINES = -1;

// The backup after the first `lines` lines of content (ALL_LINES: all of them).
inline std::string backupOf(std::string_view content, int lines = ALL_LINES) {
    std::string expected;
    int copied = 0;
    for (const char c : content.substr(0, content.find('\x1A'))) {
        if (lines != ALL_LINES && copied == lines) {
            break;
        }
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            expected += "\r\n";
            ++copied;
        } else {
            expected += c;
        }
    }
    return expected;
}

// The text with CR LF for every line feed alone.
inline std::string withCarriageReturns(std::string_view text) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            converted += '\r';
        }
        converted += text[i];
    }
    return converted;
}
