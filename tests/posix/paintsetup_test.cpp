#include "platform/terminal/paintsetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An xterm as terminfo describes it, for the cases to change.
PaintCapabilities xtermLike() {
    PaintCapabilities c{};
    c.placesCursor = true;
    c.clears = true;
    c.setsColours = true;
    c.colours = 256;
    c.autoMargins = true;
    c.lateWrap = true;
    c.backColourErase = true;
    c.cursorDown = "\n";
    c.cursorLeft = "\b";
    c.carriageReturn = "\r";
    c.clearScreen = "\x1b[H\x1b[2J";
    c.lineDrawingPairs = "qqxxjj";
    return c;
}

PaintTerminal paintFor(const PaintCapabilities& c) {
    PaintTerminal paint{};
    EXPECT_TRUE(paintTerminalFrom(c, true, paint));
    return paint;
}

TEST(PaintSetup, TerminalsThatCannotPlaceTheCursorOrClearAreRefused) {
    PaintCapabilities noCursor = xtermLike();
    noCursor.placesCursor = false;
    PaintCapabilities noClear = xtermLike();
    noClear.clears = false;
    PaintTerminal paint{};
    EXPECT_FALSE(paintTerminalFrom(noCursor, true, paint));
    EXPECT_FALSE(paintTerminalFrom(noClear, true, paint));
}

TEST(PaintSetup, ColoursFromTheirNumberAndWhetherTheyCanBeSet) {
    struct Case {
        int colours;
        bool settable;
        PaintColours expected;
    };
    const Case cases[] = {
        {-1, true, PaintColours::None},   {2, true, PaintColours::None},     {8, true, PaintColours::Eight},
        {15, true, PaintColours::Eight},  {16, true, PaintColours::Sixteen}, {256, true, PaintColours::Sixteen},
        {256, false, PaintColours::None},  // a count without setaf and setab is of no use
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + (c.settable ? " settable" : " not settable"));
        PaintCapabilities capabilities = xtermLike();
        capabilities.colours = c.colours;
        capabilities.setsColours = c.settable;
        EXPECT_EQ(paintFor(capabilities).colours, c.expected);
    }
}

// The bottom-right cell scrolls the screen only where writing the last column wraps at
// once; with xenl the wrap waits for a character that never comes.
TEST(PaintSetup, TheLastCellIsSafeUnlessTheMarginWrapsAtOnce) {
    struct Case {
        bool autoMargins;
        bool lateWrap;
        bool safe;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, false, true}}) {
        SCOPED_TRACE(std::string(c.autoMargins ? "am" : "") + (c.lateWrap ? " xenl" : ""));
        PaintCapabilities capabilities = xtermLike();
        capabilities.autoMargins = c.autoMargins;
        capabilities.lateWrap = c.lateWrap;
        EXPECT_EQ(paintFor(capabilities).safeLastCell, c.safe);
    }
}

TEST(PaintSetup, ALineFeedStepsDownOnlyWhereTheLineDisciplineLeavesItAlone) {
    struct Case {
        const char* cursorDown;
        bool lineFeedAddsReturn;
        const char* expected;
    };
    const Case cases[] = {
        {"\n", false, "\n"},
        {"\n", true, ""},
        {"\x1b[B", true, "\x1b[B"},
    };
    for (const Case& c : cases) {
        PaintCapabilities capabilities = xtermLike();
        capabilities.cursorDown = c.cursorDown;
        capabilities.lineFeedAddsReturn = c.lineFeedAddsReturn;
        EXPECT_EQ(paintFor(capabilities).cursorDown, c.expected);
    }
}

// acsc pairs a VT100 letter with the byte this terminal shows it with; a dangling letter
// and a letter outside ASCII are passed over.
TEST(PaintSetup, LineDrawingPairsBecomeTheTable) {
    PaintCapabilities capabilities = xtermLike();
    capabilities.lineDrawingPairs = "qRx|\xc0Zj";
    const PaintTerminal paint = paintFor(capabilities);
    EXPECT_EQ(paint.lineDrawing[static_cast<int>('q')], 'R');
    EXPECT_EQ(paint.lineDrawing[static_cast<int>('x')], '|');
    EXPECT_EQ(paint.lineDrawing[static_cast<int>('j')], 0);
    EXPECT_EQ(paint.lineDrawing[static_cast<int>('Z')], 0);
    int entries = 0;
    for (char byte : paint.lineDrawing) {
        entries += byte != 0 ? 1 : 0;
    }
    EXPECT_EQ(entries, 2);
}

}  // namespace
