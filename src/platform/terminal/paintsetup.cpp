#include "platform/terminal/paintsetup.h"

#include <termios.h>

#include <cstring>

#include "platform/terminal/termcaps.h"
#include "platform/terminal/termformat.h"

// After the project's headers: term.h defines a macro for every capability name.
#include <term.h>

namespace {

// The parameterised strings, formatted by terminfo. The painter's formatting functions
// take no context, so the strings of the one terminal described last are kept here.
struct ParameterStrings {
    const char* cursorAddress;
    const char* columnAddress;
    const char* rowAddress;
    const char* columnsRight;
    const char* columnsLeft;
    const char* foreground;
    const char* background;
};

ParameterStrings parameterStrings{};

std::string formatted(const char* format, int first) {
    return format != nullptr ? sendable(tiparm(format, first)) : "";
}

std::string formatCursorAddress(int row, int column) {
    const char* format = parameterStrings.cursorAddress;
    return format != nullptr ? sendable(tiparm(format, row, column)) : "";
}
std::string formatColumnAddress(int column) { return formatted(parameterStrings.columnAddress, column); }
std::string formatRowAddress(int row) { return formatted(parameterStrings.rowAddress, row); }
std::string formatColumnsRight(int count) { return formatted(parameterStrings.columnsRight, count); }
std::string formatColumnsLeft(int count) { return formatted(parameterStrings.columnsLeft, count); }
std::string formatForeground(int colour) { return formatted(parameterStrings.foreground, colour); }
std::string formatBackground(int colour) { return formatted(parameterStrings.background, colour); }

// Where the line discipline cannot be read, a line feed is taken to change on its way.
bool lineFeedAddsReturn(int outFd) {
    termios modes{};
    return tcgetattr(outFd, &modes) != 0 ||
           ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & (ONLCR | OCRNL | ONLRET)) != 0);
}

PaintCapabilities loadedCapabilities(int outFd) {
    PaintCapabilities c{};
    c.placesCursor = capability("cup") != nullptr;
    c.clears = capability("clear") != nullptr;
    c.setsColours = capability("setaf") != nullptr && capability("setab") != nullptr;
    c.colours = tigetnum("colors");
    c.autoMargins = tigetflag("am") > 0;
    c.lateWrap = tigetflag("xenl") > 0;
    c.backColourErase = tigetflag("bce") > 0;
    c.lineFeedAddsReturn = lineFeedAddsReturn(outFd);
    c.cursorDown = capabilityText("cud1");
    c.cursorLeft = capabilityText("cub1");
    c.carriageReturn = capabilityText("cr");
    c.resetAttributes = capabilityText("sgr0");
    c.bold = capabilityText("bold");
    c.reverse = capabilityText("rev");
    c.clearScreen = capabilityText("clear");
    c.lineDrawingOn = capabilityText("smacs");
    c.lineDrawingOff = capabilityText("rmacs");
    c.lineDrawingPairs = capabilityText("acsc");
    return c;
}

}  // namespace

bool paintTerminalFrom(const PaintCapabilities& capabilities, bool utf8, PaintTerminal& paint) {
    if (!capabilities.placesCursor || !capabilities.clears) {
        return false;
    }
    // A line feed as the step down only where the line discipline sends it unchanged.
    paint.cursorDown =
        capabilities.cursorDown == "\n" && capabilities.lineFeedAddsReturn ? "" : capabilities.cursorDown;
    paint.cursorLeft = capabilities.cursorLeft;
    paint.carriageReturn = capabilities.carriageReturn;
    paint.resetAttributes = capabilities.resetAttributes;
    paint.bold = capabilities.bold;
    paint.reverse = capabilities.reverse;
    paint.clearScreen = capabilities.clearScreen;
    paint.lineDrawingOn = capabilities.lineDrawingOn;
    paint.lineDrawingOff = capabilities.lineDrawingOff;
    std::memset(paint.lineDrawing, 0, sizeof paint.lineDrawing);
    const std::string& pairs = capabilities.lineDrawingPairs;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto letter = static_cast<unsigned char>(pairs[i]);
        if (letter < sizeof paint.lineDrawing) {
            paint.lineDrawing[letter] = pairs[i + 1];
        }
    }
    paint.colours = !capabilities.setsColours || capabilities.colours < 8 ? PaintColours::None
                    : capabilities.colours >= 16                          ? PaintColours::Sixteen
                                                                          : PaintColours::Eight;
    paint.utf8 = utf8;
    paint.backColourErase = capabilities.backColourErase;
    paint.safeLastCell = !capabilities.autoMargins || capabilities.lateWrap;
    return true;
}

bool paintable() { return capability("cup") != nullptr && capability("clear") != nullptr; }

const char* unsafeParameterString() {
    for (const char* name : {"cup", "hpa", "vpa", "cuf", "cub", "setaf", "setab"}) {
        const char* format = capability(name);
        if (format != nullptr && !takesNumbersOnly(format)) {
            return name;
        }
    }
    return nullptr;
}

bool describePaint(int outFd, bool utf8, PaintTerminal& paint) {
    if (!paintable() || unsafeParameterString() != nullptr) {
        return false;
    }
    parameterStrings = ParameterStrings{capability("cup"), capability("hpa"),   capability("vpa"),  capability("cuf"),
                                        capability("cub"), capability("setaf"), capability("setab")};
    if (!paintTerminalFrom(loadedCapabilities(outFd), utf8, paint)) {
        return false;
    }
    paint.cursorAddress = formatCursorAddress;
    paint.columnAddress = formatColumnAddress;
    paint.rowAddress = formatRowAddress;
    paint.columnsRight = formatColumnsRight;
    paint.columnsLeft = formatColumnsLeft;
    paint.foreground = formatForeground;
    paint.background = formatBackground;
    return true;
}

bool paintTerminalForType(const char* type, int outFd, bool utf8, PaintTerminal* paint) {
    int error = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(type, outFd, &error) != 0) {  // 0: loaded
        return false;
    }
    if (previous != nullptr && previous != cur_term) {
        del_curterm(previous);
    }
    return describePaint(outFd, utf8, *paint);
}
