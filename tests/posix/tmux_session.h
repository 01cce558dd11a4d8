// Runs a command in a real terminal emulator (tmux, on a private server) for end-to-end
// tests: keys are typed with send-keys and the screen read back with capture-pane.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/scenario.h"

// The rows of a session made without a size: 25, or what a test of another terminal
// size sets for its run.
int defaultTerminalRows();
void setDefaultTerminalRows(int rows);

class TmuxSession {
public:
    // Starts `command` (run by sh in directory `directory`) in a detached session.
    TmuxSession(const std::string& command, const std::string& directory, int columns = 80,
                int rows = defaultTerminalRows());
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool available();

    // tmux key names ("Enter", "Escape", "Down", "C-c") or literal text with `literal`.
    void sendKeys(const std::vector<std::string>& keys);
    void typeText(const std::string& text);
    // Pastes text as a terminal does: bracketed when the program asked for it.
    void paste(const std::string& text);
    // The visible screen as text, one line per row; with colours as escape sequences.
    std::string capture(bool withColours = false) const;
    // The row of the screen that holds text, or "" when none does.
    std::string rowWith(const std::string& text) const;
    // Polls the screen until it contains text; answers false after the timeout.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return waitForShown(text, true, timeout);
    }
    // Polls until the screen no longer contains text.
    bool waitForGone(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return waitForShown(text, false, timeout);
    }
    void resize(int columns, int rows);
    // The pane's title, as the program set it (the window title escape, or a Windows
    // console's title under wine).
    std::string paneTitle() const;
    // The process id of the program in the pane.
    int panePid() const;
    // The pane's modes: the application keypad and application cursor keys, "1" each when set.
    std::string keypadModes() const;
    // Whether the pane shows its alternate screen.
    bool alternateScreen() const;

private:
    bool waitForShown(const std::string& text, bool shown, std::chrono::milliseconds timeout) const;
    std::string tmux(const std::string& arguments) const;
    std::string socket_;
};

// Plays a scenario in a session: its keys by tmux's names, its waits on capture-pane.
class TmuxScenarioPlayer : public ScenarioPlayer {
public:
    explicit TmuxScenarioPlayer(TmuxSession& session, std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : session_(session), timeout_(timeout) {}
    void pressKey(const std::string& key) override;
    void typeText(const std::string& text) override { session_.typeText(text); }
    bool waitForScreen(const std::string& what, bool (*holds)(const std::string& screen, void* context),
                       void* context) override;
    std::string screenText() override { return session_.capture(); }

protected:
    TmuxSession& session_;
    std::chrono::milliseconds timeout_;
};

// Quotes a string for sh.
std::string shellQuote(const std::string& text);
