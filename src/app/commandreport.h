// What the reader and the writer print on the console, taken for the commands, which
// have no screen: their progress dropped, their message kept, and the message made the
// one line a command gives on the standard error stream.
#pragma once

#include <cstddef>
#include <cstdint>

// The console's text while a load or a save runs, as the console is handed it: the
// progress texts ("Opening Config File", the places tried, "Parsing File...", "OK!")
// are left out, the names of the places tried kept apart.
struct ConsoleReport {
    static constexpr std::size_t MESSAGE_BYTES = 320;
    static constexpr std::size_t TRIED_BYTES = 240;
    char message[MESSAGE_BYTES];
    std::size_t messageLength;
    char tried[TRIED_BYTES];  // the places tried, each followed by a NUL
    std::size_t triedLength;
    const char* lastTried;  // the last of them, or nullptr
    bool nameNext;          // the next text is the name of a place tried
};

// Empties the report.
void clearReport(ConsoleReport& report);
// Takes one text the console was handed (the shape of setConsoleTranscript's sink).
void takeConsoleText(const char* bytes, std::size_t length, void* report);

// The message as one line at out (at most size - 1 characters and a terminator): its
// lines joined by blanks, a line that starts with ": " (the system's text after a
// report) joined to the colon before it. The head "Error reading Config File:" and the
// line of the line number that follows it ("Syntax Error on Line N:", "Line N:") are
// left out, and *line is N (0 where the message names no line).
void messageLine(const char* message, std::size_t length, char* out, std::size_t size, uint32_t* line);
