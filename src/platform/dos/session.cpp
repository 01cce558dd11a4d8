// The console of the DOS build: video memory, the video BIOS cursor, keys through DOS,
// and the handlers that keep Ctrl-C, Ctrl-Break and critical errors from ending or
// disturbing the program.
#include "platform/session.h"

#include <cstdint>

#include "platform/dos/bios.h"
#include "platform/dos/console.h"
#include "platform/dos/doscapture.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

extern "C" {
void dosIgnoreInterrupt();
void dosCriticalErrorFail();
}

// Ctrl-C (0x23) and Ctrl-Break (0x1B) come back at once; a critical error (0x24) is
// answered "fail", so that the call that met it fails with a DOS error code.
asm(R"(
    .code16
    .text
    .globl dosIgnoreInterrupt
dosIgnoreInterrupt:
    iretw
    .globl dosCriticalErrorFail
dosCriticalErrorFail:
    movb $3, %al
    iretw
    .code16gcc
)");

namespace {

constexpr uint16_t COLOUR_VIDEO = 0xB800;
constexpr uint16_t MONOCHROME_VIDEO = 0xB000;
constexpr uint8_t MONOCHROME_MODE = 7;
constexpr uint8_t BLINK_BIT = 0x80;

struct TakenVector {
    uint8_t vector;
    void (*handler)();
    FarPointer previous;
};

TakenVector takenVectors[] = {
    {0x23, dosIgnoreInterrupt, {}},
    {0x1B, dosIgnoreInterrupt, {}},
    {0x24, dosCriticalErrorFail, {}},
};

uint16_t videoSegment = COLOUR_VIDEO;
bool sessionRunning = false;

// DOS direct console input without echo and without the Ctrl-C check (function 07h):
// an extended key comes as 0 and then its scan code.
uint8_t readConsoleByte() {
    DosRegisters r{0x0700, 0, 0, 0, 0, false};
    callDos(r);
    return static_cast<uint8_t>(r.ax & 0xFF);
}

DosKey readDosKey(void*) {
    presentScreen();
    const uint8_t code = readConsoleByte();
    if (code == 0) {
        return DosKey{readConsoleByte(), true};
    }
    return DosKey{code, false};
}

// Page 0's cursor: position (row high, column low) and shape (start line high).
void readBiosCursor(uint16_t* position, uint16_t* shape) {
    DosRegisters r{0x0300, 0, 0, 0, 0, false};
    callVideoBios(r);
    *position = r.dx;
    *shape = r.cx;
}

}  // namespace

void presentScreen() {
    const Screen& s = screen();
    copyToFar(videoSegment, 0, s.cells, sizeof s.cells);
    DosRegisters shape{0x0100, 0, s.cursorShape, 0, 0, false};
    callVideoBios(shape);
    const auto position = static_cast<uint16_t>(((s.row - 1) << 8) | (s.column - 1));
    DosRegisters move{0x0200, 0, 0, position, 0, false};
    callVideoBios(move);
    for (unsigned bell = 0; bell < s.pendingBells; ++bell) {
        DosRegisters beep{0x0E07, 0, 0, 0, 0, false};
        callVideoBios(beep);
    }
    screen().pendingBells = 0;
}

bool startConsoleSession() {
    DosRegisters mode{0x0F00, 0, 0, 0, 0, false};
    callVideoBios(mode);
    videoSegment = (mode.ax & 0xFF) == MONOCHROME_MODE ? MONOCHROME_VIDEO : COLOUR_VIDEO;
    // The model starts as the screen is: its cells, the cursor and its shape, and the
    // attribute of the cell under the cursor, blink cleared.
    Screen& s = screen();
    copyFromFar(s.cells, videoSegment, 0, sizeof s.cells);
    uint16_t position = 0;
    uint16_t shape = 0;
    readBiosCursor(&position, &shape);
    const int row = (position >> 8) + 1;
    const int column = (position & 0xFF) + 1;
    moveCursor(column, row);
    s.cursorShape = shape;
    s.attribute = static_cast<uint8_t>(s.cells[s.row - 1][s.column - 1].attribute & ~BLINK_BIT);
    for (TakenVector& taken : takenVectors) {
        taken.previous = getInterruptVector(taken.vector);
        setInterruptVector(
            taken.vector, FarPointer{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(taken.handler)), codeSegment()});
    }
    setKeySource(readDosKey, nullptr);
    sessionRunning = true;
    return true;
}

void stopConsoleSession() {
    if (!sessionRunning) {
        return;
    }
    sessionRunning = false;
    presentScreen();
    restoreKeyboardVector();
    for (const TakenVector& taken : takenVectors) {
        setInterruptVector(taken.vector, taken.previous);
    }
}

// The DOS screen has no title.
void showFileInTitle(const char* /*path*/) {}
