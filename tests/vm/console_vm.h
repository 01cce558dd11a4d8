// A Linux virtual machine under QEMU (plain emulation) whose first virtual console runs
// the built program: keys go in through the emulated PS/2 keyboard (QEMU's QMP monitor),
// and the console's cells come back from the guest's /dev/vcsa1 over the second serial
// port, with the guest helper (guest.cpp) answering the commands.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The console's screen as the guest reads it: characters (font positions, which are
// code page 437 on the VGA console) and attributes, and the cursor.
struct ConsoleScreen {
    int rows = 0;
    int columns = 0;
    int cursorColumn = 0;  // 1-based
    int cursorRow = 0;
    std::string characters;  // rows * columns
    std::string attributes;

    uint8_t character(int column, int row) const;
    uint8_t attribute(int column, int row) const;
    // The characters of width cells from (column, row) on.
    std::string text(int column, int row, int width) const;
    // The rows as lines, trailing blanks dropped.
    std::string lines() const;
    bool contains(const std::string& text) const;
};

// The keyboard mode and the line discipline of tty1, read by a process of its own.
struct ConsoleModes {
    int keyboardMode = -1;  // K_RAW 0, K_XLATE 1, K_MEDIUMRAW 2, K_UNICODE 3
    bool canonical = false;
    bool echo = false;
    bool signals = false;
    bool crToNl = false;
};

class ConsoleVm {
public:
    // What the machine needs, or the reason it cannot run here.
    static std::string missingPrerequisite();

    ConsoleVm() = default;
    ~ConsoleVm();
    ConsoleVm(const ConsoleVm&) = delete;
    ConsoleVm& operator=(const ConsoleVm&) = delete;

    // Builds the root file system around program and boots; answers "" or what failed.
    // A disk image given is the guest's virtio disk, mounted (vfat) at GUEST_CARD.
    std::string boot(const std::string& program, const std::string& helper, const std::string& packer,
                     const std::string& disk = "");
    void powerOff();

    // One guest command; answers its reply line ("ok ...", "err ...", or "" on time-out).
    std::string request(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // A key by its QEMU name ("a", "ret", "ctrl_r", "kp_1"), held that long.
    void sendKey(const std::string& key, int holdMs = 60);
    // A key pressed while a modifier ("shift", "ctrl") is held.
    void sendKeyWith(const std::string& modifier, const std::string& key);
    // A key held down until the keyboard has repeated it that often, as a real keyboard's
    // typematic repeat sends it: its make code again and again, then one release.
    void holdKey(const std::string& key, int repeats);

    ConsoleScreen screen();
    // Polls the screen until the predicate holds; answers false after the timeout.
    bool waitForScreen(const std::function<bool(const ConsoleScreen&)>& holds,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool waitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ConsoleModes modes();
    bool waitForKeyboardMode(int mode, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Files in the guest.
    bool put(const std::string& path, const std::string& bytes);
    bool get(const std::string& path, std::string* bytes);

    // The program on tty1, in directory, with LANG (or none for ""), as an ordinary user
    // who owns tty1 (or as root started by that user with sudo); as the controlling
    // terminal of its session, or without one.
    bool startProgram(const std::string& directory, const std::string& lang, const std::string& arguments = "",
                      bool controllingTerminal = true, bool underSudo = false);
    // Its end: "exit=N" or "signal=N", or "" when it still runs after the timeout.
    std::string waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The guest's kernel log on the first serial port, for failure messages.
    std::string consoleLog() const;

private:
    bool sendLine(int fd, const std::string& line);
    // Sends a command to QEMU's monitor and waits for its answer: false on an error.
    bool monitorCommand(const std::string& command);
    bool keyEvent(const std::string& key, bool down);

    std::string work_;
    pid_t qemu_ = -1;
    int control_ = -1;
    int monitor_ = -1;
    std::string pending_;         // control bytes read past the last reply
    std::string monitorPending_;  // monitor bytes read past the last answer
    int requests_ = 0;
};

// The ordinary user who runs the program in the guest (guest.cpp gives it the files).
inline constexpr int GUEST_USER = 1000;
// Where the guest mounts the disk image, as a desktop mounts a card for its user
// ("user", the name guest.cpp gives the program).
inline constexpr const char* GUEST_CARD = "/media/user/CARD";
