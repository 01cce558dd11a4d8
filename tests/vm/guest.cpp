// The guest side of the console tests: init's last step in the virtual machine. It reads
// one command a line on the second serial port and answers one line each (both begin
// with the request's number, so that a late answer is known as such), so that the
// host can start the program on tty1 with that console as its controlling terminal, read
// the console's cells and attributes (/dev/vcsa1), ask and set the keyboard mode from a
// process of its own (KDGKBMODE, KDSKBMODE), signal the program, and move files.
//
//   ping                        ok
//   mkdir DIR                   a directory of the user who runs the program
//   put PATH HEX | get PATH     write a file of that user | ok HEX, or err when missing
//   reset                       no program left, tty1 blank in the default look
//   write TEXT                  TEXT onto tty1, as a shell after the program would
//   mode | setmode N            ok MODE ICANON ECHO ISIG ICRNL | ok
//   run DIR LANG UID CTTY ARGS  the program on tty1 in DIR (LANG "-": none), tty1 its
//                               controlling terminal when CTTY is 1 (UID 0: as sudo
//                               starts it for "user") | ok PID
//   signal N                    the signal to the program
//   wait MS                     ok exit=N, ok signal=N, or err running after MS
//   screen                      ok HEX of vcsa1: rows, columns, cursor x and y, then cells
//   off                         powers the machine off
// Built static: the guest has no libraries of its own but the program's.
#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr const char* CONSOLE = "/dev/tty1";
constexpr const char* PROGRAM = "/bin/pelnocfg";
constexpr uid_t USER = 1000;  // who owns the files put here, as the user's own

int control = -1;
pid_t program = -1;
std::string requestNumber;

void reply(const std::string& text) {
    const std::string line = requestNumber + " " + text + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = write(control, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string unhex(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

bool readFile(const char* path, std::string* bytes) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        bytes->append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return true;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string::npos ? line.size() : end;
        if (stop > at) {
            result.push_back(line.substr(at, stop - at));
        }
        at = stop + 1;
    }
    return result;
}

void startProgram(const std::vector<std::string>& args) {
    const std::string dir = args[1];
    const std::string lang = args[2];
    const int uid = std::atoi(args[3].c_str());
    const bool controlling = args[4] == "1";
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int fd = open(CONSOLE, O_RDWR | O_NOCTTY);
        if (fd < 0 || (controlling && ioctl(fd, TIOCSCTTY, 0) != 0)) {
            _exit(120);
        }
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2) {
            close(fd);
        }
        // As a user logged in there: the console belongs to the user, nothing more.
        if (fchown(0, static_cast<uid_t>(uid), static_cast<gid_t>(uid)) != 0 || chdir(dir.c_str()) != 0 ||
            setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0) {
            _exit(121);
        }
        clearenv();
        setenv("TERM", "linux", 1);
        setenv("PATH", "/bin", 1);
        setenv("HOME", dir.c_str(), 1);
        // Root is started as sudo starts it: its own names, and the user's in SUDO_USER.
        setenv("USER", uid == 0 ? "root" : "user", 1);
        setenv("LOGNAME", uid == 0 ? "root" : "user", 1);
        if (uid == 0) {
            setenv("SUDO_USER", "user", 1);
        }
        if (lang != "-") {
            setenv("LANG", lang.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PROGRAM));
        for (std::size_t i = 5; i < args.size(); ++i) {
            argv.push_back(const_cast<char*>(args[i].c_str()));
        }
        argv.push_back(nullptr);
        execv(PROGRAM, argv.data());
        _exit(122);
    }
    program = child;
    reply(child > 0 ? "ok " + std::to_string(child) : "err fork");
}

void waitProgram(int milliseconds) {
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t done = program > 0 ? waitpid(program, &status, WNOHANG) : -1;
        if (done == program) {
            program = -1;
            reply(WIFEXITED(status) ? "ok exit=" + std::to_string(WEXITSTATUS(status))
                                    : "ok signal=" + std::to_string(WTERMSIG(status)));
            return;
        }
        if (done < 0) {
            reply("err none");
            return;
        }
        if (waited >= milliseconds) {
            reply("err running");
            return;
        }
        const timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void keyboardMode() {
    const int fd = open(CONSOLE, O_RDONLY | O_NOCTTY);
    int mode = -1;
    termios modes{};
    if (fd < 0 || ioctl(fd, KDGKBMODE, &mode) != 0 || tcgetattr(fd, &modes) != 0) {
        reply(std::string("err ") + std::strerror(errno));
    } else {
        reply("ok " + std::to_string(mode) + " " + ((modes.c_lflag & ICANON) ? "1" : "0") + " " +
              ((modes.c_lflag & ECHO) ? "1" : "0") + " " + ((modes.c_lflag & ISIG) ? "1" : "0") + " " +
              ((modes.c_iflag & ICRNL) ? "1" : "0"));
    }
    if (fd >= 0) {
        close(fd);
    }
}

void setKeyboardMode(int mode) {
    const int fd = open(CONSOLE, O_RDONLY | O_NOCTTY);
    const bool done = fd >= 0 && ioctl(fd, KDSKBMODE, mode) == 0;
    reply(done ? "ok" : std::string("err ") + std::strerror(errno));
    if (fd >= 0) {
        close(fd);
    }
}

// A program left running by a failed case goes first: the next case needs tty1 alone.
void resetConsole() {
    if (program > 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        program = -1;
    }
    const int fd = open(CONSOLE, O_WRONLY | O_NOCTTY);
    const char clean[] = "\x1b[0m\x1b[H\x1b[2J";
    const bool done = fd >= 0 && write(fd, clean, sizeof clean - 1) == static_cast<ssize_t>(sizeof clean - 1);
    if (fd >= 0) {
        tcflush(fd, TCIFLUSH);
        close(fd);
    }
    reply(done ? "ok" : "err reset");
}

void command(const std::string& line) {
    std::vector<std::string> args = words(line);
    if (args.size() < 2) {
        return;
    }
    requestNumber = args[0];
    args.erase(args.begin());
    const std::string& name = args[0];
    if (name == "ping") {
        reply("ok");
    } else if (name == "put" && args.size() == 3) {
        const std::string bytes = unhex(args[2]);
        const int fd = open(args[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const bool done = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                          fchown(fd, USER, USER) == 0;
        if (fd >= 0) {
            close(fd);
        }
        reply(done ? "ok" : "err put");
    } else if (name == "get" && args.size() == 2) {
        std::string bytes;
        reply(readFile(args[1].c_str(), &bytes) ? "ok " + hex(bytes) : "err missing");
    } else if (name == "mkdir" && args.size() == 2) {
        mkdir(args[1].c_str(), 0755);
        reply(chown(args[1].c_str(), USER, USER) == 0 ? "ok" : "err mkdir");
    } else if (name == "write" && args.size() == 2) {
        const int fd = open(CONSOLE, O_WRONLY | O_NOCTTY);
        const bool done = fd >= 0 && write(fd, args[1].data(), args[1].size()) == static_cast<ssize_t>(args[1].size());
        if (fd >= 0) {
            close(fd);
        }
        reply(done ? "ok" : "err write");
    } else if (name == "reset") {
        resetConsole();
    } else if (name == "mode") {
        keyboardMode();
    } else if (name == "setmode" && args.size() == 2) {
        setKeyboardMode(std::atoi(args[1].c_str()));
    } else if (name == "run" && args.size() >= 5) {
        startProgram(args);
    } else if (name == "signal" && args.size() == 2) {
        reply(program > 0 && kill(program, std::atoi(args[1].c_str())) == 0 ? "ok" : "err signal");
    } else if (name == "wait" && args.size() == 2) {
        waitProgram(std::atoi(args[1].c_str()));
    } else if (name == "screen") {
        std::string cells;
        reply(readFile("/dev/vcsa1", &cells) ? "ok " + hex(cells) : "err vcsa");
    } else if (name == "off") {
        reply("ok");
        sync();
        reboot(RB_POWER_OFF);
    } else {
        reply("err unknown " + name);
    }
}

}  // namespace

int main() {
    control = open("/dev/ttyS1", O_RDWR | O_NOCTTY);
    if (control < 0) {
        std::perror("ttyS1");
        return 1;
    }
    termios modes{};
    tcgetattr(control, &modes);
    cfmakeraw(&modes);
    cfsetspeed(&modes, B115200);
    tcsetattr(control, TCSANOW, &modes);
    std::string line;
    char byte = 0;
    for (;;) {
        const ssize_t count = read(control, &byte, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const timespec pause = {0, 50 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (byte == '\n') {
            command(line);
            line.clear();
        } else if (byte != '\r') {
            line += byte;
        }
    }
}
