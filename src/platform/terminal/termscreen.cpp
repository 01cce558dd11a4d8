#include "platform/terminal/termscreen.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/showntext.h"
#include "platform/posix/fdio.h"
#include "platform/screen.h"
#include "platform/terminal/termcaps.h"
#include "platform/terminal/termrestore.h"

// After the project's headers: term.h defines a macro for every capability name.
#include <term.h>

namespace {

int sizeRows = SCREEN_ROWS;
int sizeColumns = SCREEN_COLUMNS;

void send(const std::string& text) { writeAll(terminalModes.outFd, text.data(), text.size()); }

// Where the cursor goes before the terminal is given back: the start of the bottom
// line, so that a terminal without an alternate screen goes on below what it shows.
void prepareBottomLineMove() {
    const char* address = capability("cup");
    const std::string move = address != nullptr ? sendable(tiparm(address, sizeRows - 1, 0)) : "";
    // A handler may read it at any moment: it is never seen half written.
    terminalModes.bottomLineLength = 0;
    if (move.size() < sizeof terminalModes.bottomLine) {
        move.copy(terminalModes.bottomLine, move.size());
        terminalModes.bottomLineLength = static_cast<sig_atomic_t>(move.size());
    }
}

}  // namespace

bool loadTerminalType() {
    int setupError = 0;
    if (setupterm(nullptr, terminalModes.outFd, &setupError) == 0) {  // 0: loaded
        return true;
    }
    const char* type = std::getenv("TERM");
    char shown[TERMINAL_TYPE_SHOWN];
    std::fprintf(stderr, "pelnocfg: the terminal type \"%s\" is not known to terminfo\n",
                 shownText(type != nullptr ? type : "", shown, sizeof shown));
    return false;
}

void setRawModes() {
    termios modes = terminalModes.originalTermios;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    // The painter steps down with a line feed where the type's step down is one.
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (terminalModes.haveOriginalTermios) {
        tcsetattr(terminalModes.inFd, TCSADRAIN, &modes);
    }
}

void enterFullScreen() {
    send(capabilityText("smcup") + capabilityText("smkx"));
    showCursor(false);
}

int terminalRows() { return sizeRows; }
int terminalColumns() { return sizeColumns; }

void takeTerminalSize() {
    winsize size{};
    if (ioctl(terminalModes.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        sizeRows = size.ws_row;
        sizeColumns = size.ws_col;
    } else {
        // Where the terminal cannot say, the type's own size.
        const int typeRows = tigetnum("lines");
        const int typeColumns = tigetnum("cols");
        sizeRows = typeRows > 0 ? typeRows : SCREEN_ROWS;
        sizeColumns = typeColumns > 0 ? typeColumns : SCREEN_COLUMNS;
    }
    prepareBottomLineMove();
}

void showCursor(bool visible) {
    terminalModes.cursorVisible = visible;
    send(capabilityText(visible ? "cnorm" : "civis"));
}

void ringBell() { send(capabilityText("bel")); }
