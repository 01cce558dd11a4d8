#include "vm/console_vm.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The newest kernel image under /boot that can be read.
std::string kernelImage() {
    std::vector<std::string> images;
    if (DIR* boot = opendir("/boot")) {
        while (dirent* entry = readdir(boot)) {
            const std::string name = entry->d_name;
            const std::string path = "/boot/" + name;
            if (name.rfind("vmlinuz-", 0) == 0 && access(path.c_str(), R_OK) == 0) {
                images.push_back(path);
            }
        }
        closedir(boot);
    }
    // readdir gives the entries in no set order, so sorting by name makes the choice repeatable.
    std::sort(images.begin(), images.end());
    return images.empty() ? "" : images.back();
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

int connectUnix(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short, so sun_path always ends in a
    // zero byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// QEMU creates its sockets some time after it starts, so a refused or missing socket is tried
// again every 20 ms until the deadline; -1 means it never accepted.
int connectWhenThere(const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const int fd = connectUnix(path);
        if (fd >= 0) {
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The loop variable is unsigned so that bytes from 0x80 up do not give a negative index into
    // digits: 0xDA becomes "da".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The reverse of hex, two digits to a byte: "1e" gives 0x1E. A single digit left at the end is
// dropped, and std::stoi throws on a pair that does not begin with a number.
std::string unhex(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

}  // namespace

// Column and row count from 1 and must lie on the screen: with 80 columns, (2, 6) is index 5 * 80
// + 1 = 401.
uint8_t ConsoleScreen::character(int column, int row) const {
    return static_cast<uint8_t>(characters[static_cast<std::size_t>((row - 1) * columns + column - 1)]);
}

uint8_t ConsoleScreen::attribute(int column, int row) const {
    return static_cast<uint8_t>(attributes[static_cast<std::size_t>((row - 1) * columns + column - 1)]);
}

// The width is not cut at the row's end, so a longer one runs on into the next row. A start beyond
// the last cell makes substr throw.
std::string ConsoleScreen::text(int column, int row, int width) const {
    return characters.substr(static_cast<std::size_t>((row - 1) * columns + column - 1),
                             static_cast<std::size_t>(width));
}

std::string ConsoleScreen::lines() const {
    std::string all;
    for (int row = 1; row <= rows; ++row) {
        std::string line = text(1, row, columns);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        all += line + "\n";
    }
    return all;
}

// Each row is searched by itself, so text that wraps onto the next row is not found. An empty
// screen has no rows and contains nothing.
bool ConsoleScreen::contains(const std::string& wanted) const {
    for (int row = 1; row <= rows; ++row) {
        if (text(1, row, columns).find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string ConsoleVm::missingPrerequisite() {
    if (!onPath("qemu-system-x86_64")) {
        return "qemu-system-x86_64 is not installed (Debian: qemu-system-x86)";
    }
    if (kernelImage().empty()) {
        return "no readable kernel image in /boot (Debian: linux-image-amd64)";
    }
    if (access("/bin/busybox", X_OK) != 0) {
        return "no /bin/busybox (Debian: busybox-static)";
    }
    return "";
}

ConsoleVm::~ConsoleVm() {
    // The test for a positive pid matters: kill with -1 would signal every process this user may
    // signal. waitpid then reaps QEMU, so it no longer writes to the work directory when that is
    // removed below.
    if (qemu_ > 0) {
        kill(qemu_, SIGKILL);
        waitpid(qemu_, nullptr, 0);
    }
    for (int fd : {control_, monitor_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Setting KEEP_VM_FILES, to any value, leaves the logs and the packed root file system in
    // place for a look after a failure.
    if (!work_.empty() && std::getenv("KEEP_VM_FILES") == nullptr) {
        const std::string command = "rm -rf '" + work_ + "'";
        const int ignored = std::system(command.c_str());
        (void)ignored;
    }
}

std::string ConsoleVm::boot(const std::string& program, const std::string& helper, const std::string& packer,
                            const std::string& disk) {
    char pattern[] = "/tmp/pelnocfg-vm-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return "cannot make a work directory";
    }
    // Stored at once, so the destructor removes the directory even when a later step of boot
    // fails.
    work_ = pattern;
    const std::string initrd = work_ + "/initrd.gz";
    const std::string kernel = kernelImage();
    const std::string pack = "'" + packer + "' '" + program + "' '" + helper + "' '" + initrd + "' '" + kernel + "'";
    if (std::system(pack.c_str()) != 0) {
        return "packing the root file system failed";
    }
    const std::string controlSocket = work_ + "/control.sock";
    const std::string monitorSocket = work_ + "/monitor.sock";
    // The kernel's own messages go to the first serial port, never onto tty1.
    // "pelnocard" has the guest mount its disk.
    const std::string kernelLine =
        std::string("console=ttyS0 quiet loglevel=3 panic=-1") + (disk.empty() ? "" : " pelnocard");
    // With panic=-1 on the kernel line a panicking guest reboots at once, and -no-reboot turns
    // that into QEMU's exit instead of an endless boot loop.
    std::vector<std::string> args = {"qemu-system-x86_64", "-m", "256", "-no-reboot"};
    args.insert(args.end(), {"-kernel", kernel, "-initrd", initrd, "-append", kernelLine});
    args.insert(args.end(), {"-display", "none", "-nic", "none"});
    if (!disk.empty()) {
        args.insert(args.end(), {"-drive", "file=" + disk + ",format=raw,if=virtio"});
    }
    // The order of the two -serial options counts: the first is the guest's ttyS0, which the
    // kernel line names as its console, and the second is ttyS1, the control line.
    args.insert(args.end(), {"-serial", "file:" + work_ + "/console.log"});
    // QEMU listens on this socket, and wait=off lets the guest start before anyone has connected.
    args.insert(args.end(), {"-serial", "unix:" + controlSocket + ",server=on,wait=off"});
    args.insert(args.end(), {"-qmp", "unix:" + monitorSocket + ",server=on,wait=off"});
    qemu_ = fork();
    if (qemu_ == 0) {
        const int log = open((work_ + "/qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit ends the child without running the exit handlers
        // or flushing the buffers it shares by copy with the test process; the parent notices by
        // the sockets never opening.
        _exit(127);
    }
    monitor_ = connectWhenThere(monitorSocket, std::chrono::seconds(10));
    control_ = connectWhenThere(controlSocket, std::chrono::seconds(10));
    if (monitor_ < 0 || control_ < 0) {
        return "QEMU did not open its sockets";
    }
    // QMP takes commands once the client has said which capabilities it wants (none).
    if (!monitorCommand(R"({"execute": "qmp_capabilities"})")) {
        return "QEMU's monitor did not answer";
    }
    // The guest answers once its helper runs.
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    // Each ping waits half a second at most. One answered later does no harm, as its number no
    // longer matches the next request.
    while (Clock::now() < deadline) {
        if (request("ping", std::chrono::milliseconds(500)) == "ok") {
            return "";
        }
    }
    return "the guest did not come up";
}

void ConsoleVm::powerOff() {
    if (qemu_ <= 0) {
        return;
    }
    request("off", std::chrono::seconds(2));
    // Up to 100 checks 50 ms apart, about 5 seconds. Once QEMU is reaped its pid may be used
    // again, so qemu_ is cleared; otherwise it stays set and the destructor kills the process.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
            qemu_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// write may take only part of the bytes, so the rest is sent in further rounds, and a call
// interrupted by a signal is repeated. The newline ends the command, so line must not hold one
// itself.
bool ConsoleVm::sendLine(int fd, const std::string& line) {
    const std::string bytes = line + "\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string ConsoleVm::request(const std::string& line, std::chrono::milliseconds timeout) {
    // The space belongs to the match: request 1 looks for "1 " and so does not take "12 ok" as its
    // reply. For "1 ok" the caller gets "ok".
    const std::string number = std::to_string(++requests_) + " ";
    if (!sendLine(control_, number + line)) {
        return "";
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Answers to earlier requests that came too late are passed over.
        for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (answer.rfind(number, 0) == 0) {
                return answer.substr(number.size());
            }
        }
        // Checked only after the buffered lines, so a reply already read still counts when the
        // time is up. A poll that ends early or is interrupted comes back here for the time that
        // is left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return "";
        }
        pollfd input = {control_, POLLIN, 0};
        if (poll(&input, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[8192];
        const ssize_t count = read(control_, buffer, sizeof buffer);
        if (count <= 0) {
            return "";
        }
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

bool ConsoleVm::monitorCommand(const std::string& command) {
    if (!sendLine(monitor_, command)) {
        return false;
    }
    // Every command is answered in order; the greeting and events that come meanwhile
    // are passed over.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        for (std::size_t end = monitorPending_.find('\n'); end != std::string::npos; end = monitorPending_.find('\n')) {
            const std::string line = monitorPending_.substr(0, end);
            monitorPending_.erase(0, end + 1);
            // QMP answers a command with an object holding either "return" or "error"; lines with
            // neither are skipped.
            if (line.find("\"return\"") != std::string::npos) {
                return true;
            }
            if (line.find("\"error\"") != std::string::npos) {
                return false;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd input = {monitor_, POLLIN, 0};
        if (poll(&input, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = read(monitor_, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        monitorPending_.append(buffer, static_cast<std::size_t>(count));
    }
}

// The key name goes into the JSON unescaped, so it must be a plain QEMU key code such as "ret".
bool ConsoleVm::keyEvent(const std::string& key, bool down) {
    return monitorCommand(std::string(R"({"execute": "input-send-event", "arguments": {"events": [{"type": "key", )") +
                          R"("data": {"down": )" + (down ? "true" : "false") +
                          R"(, "key": {"type": "qcode", "data": ")" + key + R"("}}}]}})");
}

// Each event is in the emulated keyboard's queue once QEMU has answered it, so the next
// key always comes after this one's release.
void ConsoleVm::sendKey(const std::string& key, int holdMs) {
    keyEvent(key, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));  // held as a finger holds it
    keyEvent(key, false);
}

void ConsoleVm::sendKeyWith(const std::string& modifier, const std::string& key) {
    keyEvent(modifier, true);
    sendKey(key);
    keyEvent(modifier, false);
}

// The key goes down repeats + 1 times: 5 repeats send six make codes over about 250 + 5 * 33 = 415
// ms, which types six letters.
void ConsoleVm::holdKey(const std::string& key, int repeats) {
    // The make code again at the pace of a keyboard's repeat: a first delay, then 30 a second.
    for (int i = 0; i <= repeats; ++i) {
        keyEvent(key, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 250 : 33));
    }
    keyEvent(key, false);
}

ConsoleScreen ConsoleVm::screen() {
    ConsoleScreen result;
    const std::string answer = request("screen");
    if (answer.rfind("ok ", 0) != 0) {
        return result;
    }
    const std::string bytes = unhex(answer.substr(3));
    if (bytes.size() < 4) {
        return result;
    }
    result.rows = static_cast<uint8_t>(bytes[0]);
    result.columns = static_cast<uint8_t>(bytes[1]);
    // The guest counts the cursor from 0, while ConsoleScreen counts from 1.
    result.cursorColumn = static_cast<uint8_t>(bytes[2]) + 1;
    result.cursorRow = static_cast<uint8_t>(bytes[3]) + 1;
    const std::size_t cells = static_cast<std::size_t>(result.rows * result.columns);
    // Four header bytes, then a character and an attribute for each cell: 25 rows of 80 need 4 + 2
    // * 2000 = 4004 bytes. A short reply gives a fresh empty screen, since result already has its
    // rows and columns but no cells to go with them.
    if (bytes.size() < 4 + 2 * cells) {
        return ConsoleScreen{};
    }
    for (std::size_t i = 0; i < cells; ++i) {
        result.characters += bytes[4 + 2 * i];
        result.attributes += bytes[5 + 2 * i];
    }
    return result;
}

// The screen is read at least once, even with a zero timeout. A failed read hands the predicate an
// empty screen, and since one read may itself take as long as request allows, the wait can outlast
// the timeout.
bool ConsoleVm::waitForScreen(const std::function<bool(const ConsoleScreen&)>& holds,
                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (holds(screen())) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool ConsoleVm::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
    return waitForScreen([&](const ConsoleScreen& shown) { return shown.contains(text); }, timeout);
}

ConsoleModes ConsoleVm::modes() {
    ConsoleModes result;
    std::istringstream answer(request("mode"));
    std::string ok;
    int canonical = 0;
    int echo = 0;
    int signals = 0;
    int crToNl = 0;
    if (answer >> ok >> result.keyboardMode >> canonical >> echo >> signals >> crToNl && ok == "ok") {
        result.canonical = canonical != 0;
        result.echo = echo != 0;
        result.signals = signals != 0;
        result.crToNl = crToNl != 0;
    } else {
        // A failed extraction stores 0, which is K_RAW, so the mode is set back to -1 to keep a
        // bad reply from passing for a raw keyboard.
        result.keyboardMode = -1;
    }
    return result;
}

bool ConsoleVm::waitForKeyboardMode(int mode, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (modes().keyboardMode == mode) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Hexadecimal keeps newlines and zero bytes in the contents from breaking the line-based exchange.
bool ConsoleVm::put(const std::string& path, const std::string& bytes) {
    return request("put " + path + " " + hex(bytes)) == "ok";
}

// An empty file may come back as a bare "ok", so the space is not required. On failure the
// caller's string is left as it was.
bool ConsoleVm::get(const std::string& path, std::string* bytes) {
    const std::string answer = request("get " + path);
    if (answer.rfind("ok", 0) != 0) {
        return false;
    }
    *bytes = unhex(answer.size() > 3 ? answer.substr(3) : "");
    return true;
}

bool ConsoleVm::startProgram(const std::string& directory, const std::string& lang, const std::string& arguments,
                             bool controllingTerminal, bool underSudo) {
    const std::string answer = request(
        "run " + directory + " " + (lang.empty() ? "-" : lang) + " " + std::to_string(underSudo ? 0 : GUEST_USER) +
        (controllingTerminal ? " 1" : " 0") + (arguments.empty() ? "" : " " + arguments));
    return answer.rfind("ok ", 0) == 0;
}

std::string ConsoleVm::waitForExit(std::chrono::milliseconds timeout) {
    // The guest does the waiting, and the host allows 5 seconds more so that the guest's own
    // time-out reply can still arrive: 20 seconds sends "wait 20000" and listens for 25.
    const std::string answer = request("wait " + std::to_string(timeout.count()), timeout + std::chrono::seconds(5));
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : "";
}

// Gives an empty string when the log cannot be opened, so it can be used in a message after any
// failed boot.
std::string ConsoleVm::consoleLog() const {
    std::ifstream log(work_ + "/console.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}
