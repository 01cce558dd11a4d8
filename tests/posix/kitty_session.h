// Runs a command in kitty on a private X server (Xvfb, software rendering) for end-to-end
// tests of the kitty keyboard protocol. Keys are typed with xdotool by X keycode, so
// that they take the whole real path (X server, kitty's key encoder, the pty); keysym
// names would let xdotool press other keys first (Left Control for Control_R, Num Lock
// for a keypad digit). The screen is read back through kitty's remote control socket.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>

// Keys of a US PC keyboard by their X keycodes (the evdev keymap that Xvfb loads). xdotool
// reads a number of one digit as a key name, so Escape goes by its name: it takes no
// other key to type.
namespace xkey {
inline constexpr const char* ESCAPE = "Escape";
inline constexpr const char* RETURN = "36";
inline constexpr const char* A = "38";
inline constexpr const char* X = "53";
inline constexpr const char* RIGHT_SHIFT = "62";
inline constexpr const char* LEFT_ALT = "64";
inline constexpr const char* CAPS_LOCK = "66";
inline constexpr const char* NUM_LOCK = "77";
inline constexpr const char* KEYPAD_1 = "87";
inline constexpr const char* KEYPAD_ENTER = "104";
inline constexpr const char* RIGHT_CTRL = "105";
inline constexpr const char* RIGHT_ALT = "108";
inline constexpr const char* PRINT_SCREEN = "107";
inline constexpr const char* UP = "111";
inline constexpr const char* LEFT = "113";
inline constexpr const char* RIGHT = "114";
inline constexpr const char* DOWN = "116";
inline constexpr const char* DELETE = "119";
inline constexpr const char* PAUSE = "127";
inline constexpr const char* LEFT_WINDOWS = "133";
inline constexpr const char* MENU = "135";
}  // namespace xkey

class KittySession {
public:
    // Starts `command` (run by sh in `directory`) in an 80x25 kitty window. Kitty keeps
    // its caches (fonts, compiled shaders) in cacheDirectory: an empty one makes a cold
    // start, slow to answer the program's first questions.
    KittySession(const std::string& command, const std::string& directory, const std::string& cacheDirectory);
    ~KittySession();
    KittySession(const KittySession&) = delete;
    KittySession& operator=(const KittySession&) = delete;

    // Whether kitty, Xvfb and xdotool are installed.
    static bool available();
    // Whether the window came up and its remote control answers.
    bool started() const { return started_; }

    // Presses and releases each key in turn.
    void pressKeys(std::initializer_list<const char*> keys) const;
    // Holds a key down for a while (long enough and the X server repeats it).
    void holdKey(const char* key, std::chrono::milliseconds duration) const;
    // Stops kitty (SIGSTOP) and lets it go on again: meanwhile the program's questions
    // wait unanswered.
    void pause() const;
    void resume() const;
    // The screen as text, one line per row, blanks at the ends of the lines cut.
    std::string text() const;
    // Polls the screen until it contains text; answers false after the timeout.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // What kitty and the X server wrote on their error output, for failure messages.
    std::string log() const;

private:
    std::string xdotool(const std::string& arguments, int timeoutSeconds = 5) const;

    std::string dir_;  // the session's own files: socket, process ids, logs
    std::string display_;
    int xvfbPid_ = -1;
    int kittyPid_ = -1;
    bool started_ = false;
};
