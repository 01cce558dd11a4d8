// A program run under a pseudo-terminal of 80x25, the way a user's terminal runs it:
// keys go in, and every byte the program writes is kept. TERM is the terminal type
// asked for (xterm-256color unless told), the character type UTF-8 (LC_ALL=C.UTF-8).
//
// Like a real terminal, the session answers the primary device attributes request
// ("ESC [ c") with "ESC [ ? 62 c" (a VT220); the program asks it at start-up after its
// kitty keyboard query, which the session leaves unanswered as any terminal without
// that protocol does. Without the answer the program would wait out its 200 ms limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class PtySession {
public:
    // Starts program (with arguments) in directory. Throws when the terminal or the
    // process cannot be made.
    PtySession(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
               const std::string& terminalType = "xterm-256color");
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Everything the program wrote so far.
    const std::string& output() const { return output_; }

    // Reads until text appears in the output after position from, or the time runs
    // out. Answers whether it appeared.
    bool waitFor(const std::string& text, std::size_t from, std::chrono::milliseconds limit);

    // Reads until the program has written something and then been quiet for quiet, or
    // limit has passed. Answers the number of bytes that came in meanwhile.
    std::size_t waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

    // Sends bytes as typed keys.
    void type(const std::string& keys);

private:
    // Waits at most timeout for output and takes what is there; false when none came.
    bool readSome(std::chrono::milliseconds timeout);

    int master_ = -1;
    pid_t child_ = -1;
    std::string output_;
    std::size_t answeredUpTo_ = 0;  // device attributes requests before this are answered
};
