/*
 * Starts Xvfb, then kitty on its display, and drives the window from outside: keys go in through
 * xdotool, the screen comes back through kitty's socket. The constructor works in order, since
 * each step needs the one before: temporary directory, display number, kitty, first answer on the
 * socket, keyboard focus. A failed start leaves started_ false, while a failed mkdtemp throws. The
 * socket and the logs lie in dir_, which the destructor removes once both processes have ended.
 */
#include "posix/kitty_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "posix/tmux_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// A file that does not exist yet reads as an empty string, which lets awaitLine poll for it and
// log() run after a failed start.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until the file holds a complete line; answers it without the line feed.
std::string awaitLine(const std::string& path, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const std::string text = readFile(path);
        // The line feed shows that the writer has finished: "12" might be the start of "123",
        // while "12\n" is complete.
        const std::size_t end = text.find('\n');
        if (end != std::string::npos) {
            return text.substr(0, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// Starts a shell command as a child of the test; answers its process id, which stays
// this child's (no other process can be given it) until stop reaps it.
int spawn(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        // execl returns only on failure. _exit then ends the child without running the test
        // program's exit handlers or flushing its copied output buffers a second time.
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Sends the signal and reaps the child, killing it should it not end within 3 s.
void stop(int pid, int signalNumber) {
    // A process that was never started has the id -1, and kill(-1) would signal every process the
    // user may signal; 0 would mean the test's own process group.
    if (pid <= 0) {
        return;
    }
    kill(pid, signalNumber);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
    // waitpid answers 0 only while the child still runs. After SIGKILL the blocking wait is sure
    // to end, as that signal cannot be caught.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Encodes one code point in one to four bytes, six bits in each byte after the first. U+20AC takes
// the third branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The string value of "data" in kitty's JSON answer.
std::string dataOfAnswer(const std::string& answer) {
    const std::string key = "\"data\": \"";
    std::size_t at = answer.find(key);
    if (at == std::string::npos) {
        return "";
    }
    std::string out;
    uint32_t highSurrogate = 0;
    // An escaped quote is consumed together with its backslash below, so the loop ends only at the
    // quote that closes the string.
    for (at += key.size(); at < answer.size() && answer[at] != '"'; ++at) {
        if (answer[at] != '\\' || at + 1 >= answer.size()) {
            out += answer[at];
            continue;
        }
        const char escaped = answer[++at];
        if (escaped == 'u' && at + 4 < answer.size()) {
            const auto code = static_cast<uint32_t>(std::stoul(answer.substr(at + 1, 4), nullptr, 16));
            at += 4;
            if (code >= 0xD800 && code < 0xDC00) {
                highSurrogate = code;
            } else if (code >= 0xDC00 && code < 0xE000) {
                appendUtf8(out, 0x10000 + ((highSurrogate - 0xD800) << 10) + (code - 0xDC00));
            } else {
                appendUtf8(out, code);
            }
            continue;
        }
        const char* const from = "nrtbf";
        const char* const to = "\n\r\t\b\f";
        // The two strings pair up by position, so 'n' gives a line feed. A character not listed,
        // such as a quote, backslash or slash, stands for itself.
        const char* const found = std::strchr(from, escaped);
        out += found != nullptr ? to[found - from] : escaped;
    }
    return out;
}

// Sends one remote control command and answers kitty's reply ("" on failure).
std::string remoteControl(const std::string& socketPath, const std::string& command) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    std::string reply;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string message = "\x1bP@kitty-cmd" + command + "\x1b\\";
        // MSG_NOSIGNAL turns a connection closed by kitty into an error from send; without it,
        // SIGPIPE would end the whole test program.
        if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
            char buffer[8192];
            pollfd input = {fd, POLLIN, 0};
            while (reply.find("\x1b\\") == std::string::npos && poll(&input, 1, 2000) > 0) {
                const ssize_t count = read(fd, buffer, sizeof buffer);
                if (count <= 0) {
                    break;
                }
                reply.append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    return reply;
}

std::string trimLines(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased and an empty row remains.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
    }
    return out;
}

}  // namespace

bool KittySession::available() {
    return std::system("{ command -v kitty && command -v Xvfb && command -v xdotool; } >/dev/null 2>&1") == 0;
}

KittySession::KittySession(const std::string& command, const std::string& directory,
                           const std::string& cacheDirectory) {
    // mkdtemp writes the chosen name over the X's in place, hence the modifiable string. It runs
    // before any process is started, so throwing here leaves nothing to stop.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelnocfg-kitty-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    // Xvfb picks a free display itself and names it on the descriptor given.
    xvfbPid_ = spawn("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>" +
                     shellQuote(dir_ + "/display") + " 2>" + shellQuote(dir_ + "/xvfb.log"));
    // Xvfb writes the number once it has a display, so this also waits for the server. The number
    // "1" becomes the display ":1".
    const std::string number = awaitLine(dir_ + "/display", std::chrono::seconds(10));
    if (number.empty()) {
        return;
    }
    display_ = ":" + number;
    std::filesystem::create_directories(cacheDirectory);
    const std::string environment =
        "DISPLAY=" + display_ + " LIBGL_ALWAYS_SOFTWARE=1 LANG=C.UTF-8 XDG_CACHE_HOME=" + shellQuote(cacheDirectory);
    // Both exec and env replace the process rather than start another, so kittyPid_ is kitty
    // itself and not a shell. pause, resume and stop rely on that.
    kittyPid_ = spawn(
        "exec env " + environment +
        " kitty --config NONE -o allow_remote_control=yes --listen-on unix:" + shellQuote(dir_ + "/kitty.sock") +
        " -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no"
        " -o enable_audio_bell=no -o linux_display_server=x11 --directory " +
        shellQuote(directory) + " sh -c " + shellQuote(command) + " >" + shellQuote(dir_ + "/kitty.log") + " 2>&1");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!started_ && Clock::now() < deadline) {
        // Kitty opens its socket some time after it starts; until then connect fails and the reply
        // is empty. Any reply at all counts as an answer.
        started_ = !remoteControl(dir_ + "/kitty.sock", R"({"cmd":"ls","version":[0,26,5]})").empty();
        if (!started_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Without a window manager, the keyboard goes where the focus is put.
    started_ =
        started_ && xdotool("search --sync --class kitty windowfocus --sync", 10).find("error") == std::string::npos;
}

// Both processes are reaped before the directory goes, since their log files are in it. Ids still
// at -1 after a failed start are passed over by stop.
KittySession::~KittySession() {
    stop(kittyPid_, SIGKILL);  // it would take a second or two to close its window
    stop(xvfbPid_, SIGTERM);   // which takes its socket and lock file away
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ignored);
}

// The timeout command bounds a call that would wait forever, such as a search for a window that
// never appears. Error output is merged in so that the constructor can look for "error" in the
// result.
std::string KittySession::xdotool(const std::string& arguments, int timeoutSeconds) const {
    std::string output;
    const std::string command =
        "DISPLAY=" + display_ + " timeout " + std::to_string(timeoutSeconds) + " xdotool " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "error: popen failed";
    }
    char chunk[256];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        output.append(chunk, count);
    }
    pclose(pipe);
    return output;
}

// All keys go into one xdotool run: {"38", "36"} becomes "key 38 36".
void KittySession::pressKeys(std::initializer_list<const char*> keys) const {
    std::string arguments = "key";
    for (const char* key : keys) {
        arguments += std::string(" ") + key;
    }
    xdotool(arguments);
}

// The two runs are separate processes; the X server keeps the key down between them, which is what
// makes it repeat.
void KittySession::holdKey(const char* key, std::chrono::milliseconds duration) const {
    xdotool(std::string("keydown ") + key);
    std::this_thread::sleep_for(duration);
    xdotool(std::string("keyup ") + key);
}

// A stopped kitty cannot answer on its socket either, so text() and waitFor are of use only after
// resume.
void KittySession::pause() const { kill(kittyPid_, SIGSTOP); }

void KittySession::resume() const { kill(kittyPid_, SIGCONT); }

// A failed request passes through all three helpers as an empty string, so a caller sees an empty
// screen rather than an error.
std::string KittySession::text() const {
    return trimLines(dataOfAnswer(
        remoteControl(dir_ + "/kitty.sock", R"({"cmd":"get-text","version":[0,26,5],"payload":{"extent":"screen"}})")));
}

bool KittySession::waitFor(const std::string& wanted, std::chrono::milliseconds timeout) const {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // The wanted text must not count on blanks at the end of a row, as text() cuts them. The
        // deadline is looked at only between reads, so a slow answer can overrun it.
        if (text().find(wanted) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string KittySession::log() const {
    return "kitty: " + readFile(dir_ + "/kitty.log") + "\nXvfb: " + readFile(dir_ + "/xvfb.log");
}
