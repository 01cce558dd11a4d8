#include "posix/tmux_session.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// Reads to the end of the output before pclose. Only a failed popen throws; the command's exit
// status is ignored.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed: " + command);
    }
    std::array<char, 4096> chunk{};
    std::size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        output.append(chunk.data(), count);
    }
    pclose(pipe);
    return output;
}

// Together with the process id this keeps socket names apart, both within one test program and
// between programs running at once.
std::atomic<int> sessionCounter{0};
int defaultRows = 25;

}  // namespace

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // A quote cannot stand inside single quotes: close them, add an escaped one, open them
            // again. So a'b becomes 'a'\''b'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

int defaultTerminalRows() { return defaultRows; }
void setDefaultTerminalRows(int rows) { defaultRows = rows; }

bool TmuxSession::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, int columns, int rows)
    : socket_("pelnocfg-test-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++)) {
    // An empty configuration file keeps the user's tmux settings out of the test. The command is
    // quoted as one word here, and tmux hands that word to a shell again.
    tmux("-f /dev/null new-session -d -s main -e LANG=C.UTF-8 -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " -c " + shellQuote(directory) + " " + shellQuote(command));
    tmux("set-option -g status off");
    // Keeps the pane after the program ends, so its last screen can still be captured.
    tmux("set-option -g remain-on-exit on");
    // The session was made before the status line went off: give the window its full size.
    resize(columns, rows);
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

// The arguments reach the shell as they are: callers must quote any free text.
std::string TmuxSession::tmux(const std::string& arguments) const {
    return run("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        tmux("send-keys -t main " + shellQuote(key));
    }
}

// With -l the text is not looked up as key names: "Enter" types five letters.
void TmuxSession::typeText(const std::string& text) { tmux("send-keys -t main -l " + shellQuote(text)); }

void TmuxSession::paste(const std::string& text) {
    // The -- lets the text begin with a dash.
    tmux("set-buffer -b paste -- " + shellQuote(text));
    tmux("paste-buffer -p -d -b paste -t main");
}

std::string TmuxSession::capture(bool withColours) const {
    return tmux(std::string("capture-pane -p -t main") + (withColours ? " -e" : ""));
}

std::string TmuxSession::rowWith(const std::string& text) const {
    const std::string screen = capture();
    const std::size_t at = screen.find(text);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = screen.rfind('\n', at) + 1;
    return screen.substr(start, screen.find('\n', at) - start);
}

// The screen is looked at only before the deadline, so a timeout of zero answers false without a
// look.
bool TmuxSession::waitForShown(const std::string& text, bool shown, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if ((capture().find(text) != std::string::npos) == shown) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void TmuxSession::resize(int columns, int rows) {
    tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

// Gives 0 when tmux prints no number.
int TmuxSession::panePid() const { return std::atoi(tmux("display-message -p -t main '#{pane_pid}'").c_str()); }

std::string TmuxSession::paneTitle() const {
    std::string title = tmux("display-message -p -t main '#{pane_title}'");
    return title.substr(0, title.find('\n'));
}

bool TmuxSession::alternateScreen() const {
    return tmux("display-message -p -t main '#{alternate_on}'").substr(0, 1) == "1";
}

std::string TmuxSession::keypadModes() const {
    std::string modes = tmux("display-message -p -t main '#{keypad_flag}#{keypad_cursor_flag}'");
    return modes.substr(0, modes.find('\n'));
}

void TmuxScenarioPlayer::pressKey(const std::string& key) {
    // tmux names the keys as the scenarios do, but for Backspace and the Ctrl keys.
    if (key.rfind("Ctrl-", 0) == 0) {
        session_.sendKeys({"C-" + key.substr(5)});
    } else {
        session_.sendKeys({key == "Backspace" ? "BSpace" : key});
    }
}

bool TmuxScenarioPlayer::waitForScreen(const std::string& /*what*/,
                                       bool (*holds)(const std::string& screen, void* context), void* context) {
    const auto end = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
        if (holds(session_.capture(), context)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
