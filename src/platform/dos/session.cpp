// The console of the DOS build: video memory in a text mode of 80 columns, the video
// BIOS cursor, keys through DOS from the console alone, and the handlers that keep
// Ctrl-C, Ctrl-Break and critical errors from ending or disturbing the program.
#include "platform/session.h"

#include <cstdint>

#include "platform/dos/bios.h"
#include "platform/dos/console.h"
#include "platform/dos/doscapture.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

extern "C" {
void dosIgnoreInterrupt();
void dosCriticalError();
void dosLeaveOnCriticalError();
// In the code segment, so that the data segment's heap keeps its room.
extern const char dosNotConsoleText[];
extern const char dosNotConsoleTextEnd[];
}

// Ctrl-C (0x23) and Ctrl-Break (0x1B) come back at once. A critical error (0x24) is
// answered "fail" where DOS allows it (bit 3 of AH), so that the call that met it fails
// with a DOS error code. Where it does not (DOS 2, and DOS 3 for some errors), DOS would
// end the program whatever the answer: the handler first puts back every vector the
// program took and the screen as it was, says why the program ends (through the video
// BIOS: DOS is not to be called here), then answers "abort". dosLeaveOnCriticalError
// runs on the program's own stack from its top: the program never comes back from the
// DOS call that met the error, so its frames there are dead. DOS's stack and registers
// are kept for the answer.
asm(R"(
    .code16
    .text
    .globl dosIgnoreInterrupt
dosIgnoreInterrupt:
    iretw
    .globl dosCriticalError
dosCriticalError:
    testb $0x08, %ah
    jz 1f
    movb $3, %al
    iretw
1:  movw %ss, %cs:criticalErrorStackSegment
    movw %sp, %cs:criticalErrorStackPointer
    movw %ds, %cs:criticalErrorDataSegment
    movw %cs:dosInterruptDataSegment, %ax
    movw %ax, %ds
    cli
    movw %ax, %ss
    movzwl dosStackTop, %esp
    sti
    pushal
    pushw %cs:criticalErrorDataSegment
    pushw %es
    pushw %fs
    pushw %gs
    movw %ax, %es
    cld
    calll dosLeaveOnCriticalError
    movw $criticalErrorText, %si
2:  movb %cs:(%si), %al
    incw %si
    testb %al, %al
    jz 3f
    movb $0x0E, %ah
    xorw %bx, %bx
    int $0x10
    jmp 2b
3:
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    cli
    movw %cs:criticalErrorStackSegment, %ss
    movw %cs:criticalErrorStackPointer, %sp
    sti
    movb $2, %al
    iretw
criticalErrorStackSegment:
    .word 0
criticalErrorStackPointer:
    .word 0
criticalErrorDataSegment:
    .word 0
criticalErrorText:
    .asciz "\r\nError: a disk error DOS cannot fail ends pelnocfg!\r\n"
    .globl dosNotConsoleText
dosNotConsoleText:
    .ascii "pelnocfg: standard input and output must be a terminal\r\n"
    .globl dosNotConsoleTextEnd
dosNotConsoleTextEnd:
    .code16gcc
)");

namespace {

constexpr uint16_t COLOUR_VIDEO = 0xB800;
constexpr uint16_t MONOCHROME_VIDEO = 0xB000;
constexpr uint8_t MONOCHROME_MODE = 7;
constexpr uint8_t COLOUR_TEXT_MODE = 3;
constexpr uint8_t BLACK_AND_WHITE_TEXT_MODE = 2;
constexpr uint8_t MODE_NUMBER_BITS = 0x7F;  // bit 7: the mode was set without clearing
constexpr uint8_t COLUMNS_NEEDED = 80;
constexpr uint8_t BLINK_BIT = 0x80;
// The BIOS equipment word: bits 4 and 5 both set for a monochrome adapter at start.
constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t EQUIPMENT_WORD = 0x10;
constexpr uint16_t MONOCHROME_EQUIPMENT = 0x30;
// IOCTL get device information (4400h): bit 7 a device, bit 0 the console's input.
constexpr uint16_t DEVICE_BIT = 0x80;
constexpr uint16_t CONSOLE_INPUT_BIT = 0x01;

struct TakenVector {
    uint8_t vector;
    void (*handler)();
    FarPointer previous;
};

TakenVector takenVectors[] = {
    {0x23, dosIgnoreInterrupt, {}},
    {0x1B, dosIgnoreInterrupt, {}},
    {0x24, dosCriticalError, {}},
};

uint16_t videoSegment = COLOUR_VIDEO;
bool sessionRunning = false;
bool vectorsTaken = false;
// The video mode found at the start (AH=0Fh's AL), and whether the run switched to
// another one, which every way out puts back.
uint8_t startMode = 0;
bool modeSwitched = false;
uint16_t startCursorShape = 0;

// DOS direct console input without echo and without the Ctrl-C check (function 07h):
// an extended key comes as 0 and then its scan code.
uint8_t readConsoleByte() {
    DosRegisters r{0x0700, 0, 0, 0, 0, false};
    callDos(r);
    return static_cast<uint8_t>(r.ax & 0xFF);
}

// The key source: DOS's two bytes of an extended key decoded into the one key.
DosKey readConsoleDosKey(void*) {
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

// The screen model's colour attributes shown on a monochrome adapter, row by row.
void presentMonochrome(const Screen& s) {
    ScreenCell row[SCREEN_COLUMNS];
    for (uint16_t r = 0; r < SCREEN_ROWS; ++r) {
        for (uint16_t c = 0; c < SCREEN_COLUMNS; ++c) {
            row[c] = ScreenCell{s.cells[r][c].character, monochromeAttribute(s.cells[r][c].attribute)};
        }
        copyToFar(videoSegment, static_cast<uint16_t>(r * sizeof row), row, sizeof row);
    }
}

void setVideoMode(uint8_t mode) {
    DosRegisters set{mode, 0, 0, 0, 0, false};
    callVideoBios(set);
}

void setBiosCursorShape(uint16_t shape) {
    DosRegisters set{0x0100, 0, shape, 0, 0, false};
    callVideoBios(set);
}

// Standard input must be the console: the keys are read from it, and from a file or
// NUL the program would wait at its first question for good.
bool inputIsConsole() {
    DosRegisters r{0x4400, 0, 0, 0, 0, false};
    callDos(r);
    return !r.carry && (r.dx & (DEVICE_BIT | CONSOLE_INPUT_BIT)) == (DEVICE_BIT | CONSOLE_INPUT_BIT);
}

// The screen in a text mode of 80 columns: the one found when it is one, else the
// colour text mode, or the monochrome one on a monochrome adapter, for the run.
void takeVideoMode() {
    DosRegisters mode{0x0F00, 0, 0, 0, 0, false};
    callVideoBios(mode);
    startMode = static_cast<uint8_t>(mode.ax & 0xFF);
    const auto columns = static_cast<uint8_t>(mode.ax >> 8);
    uint8_t number = startMode & MODE_NUMBER_BITS;
    const bool textMode =
        number == COLOUR_TEXT_MODE || number == BLACK_AND_WHITE_TEXT_MODE || number == MONOCHROME_MODE;
    modeSwitched = !textMode || columns < COLUMNS_NEEDED;
    if (modeSwitched) {
        const bool monochrome = number == MONOCHROME_MODE ||
                                (peekFarWord(BIOS_DATA, EQUIPMENT_WORD) & MONOCHROME_EQUIPMENT) == MONOCHROME_EQUIPMENT;
        number = monochrome ? MONOCHROME_MODE : COLOUR_TEXT_MODE;
        setVideoMode(number);
    }
    videoSegment = number == MONOCHROME_MODE ? MONOCHROME_VIDEO : COLOUR_VIDEO;
}

// The mode found at the start back, when the run switched from it.
void giveVideoModeBack() {
    if (modeSwitched) {
        modeSwitched = false;
        setVideoMode(startMode);
    }
}

}  // namespace

// On the way out DOS takes after a critical error it cannot fail: the vectors go back
// into the table themselves (DOS's own calls are not to be made from the handler), and
// the screen gets its mode and cursor back.
extern "C" void dosLeaveOnCriticalError() {
    dropKeyboardVector();
    if (vectorsTaken) {
        vectorsTaken = false;
        for (const TakenVector& taken : takenVectors) {
            writeInterruptVector(taken.vector, taken.previous);
        }
    }
    if (sessionRunning) {
        sessionRunning = false;
        giveVideoModeBack();
        setBiosCursorShape(startCursorShape);
    }
}

void presentScreen() {
    const Screen& s = screen();
    if (videoSegment == MONOCHROME_VIDEO) {
        presentMonochrome(s);
    } else {
        copyToFar(videoSegment, 0, s.cells, sizeof s.cells);
    }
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
    if (!inputIsConsole()) {
        // On standard error, as the other builds say it.
        const auto offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dosNotConsoleText));
        DosRegisters write{0x4000, 2, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dosNotConsoleTextEnd) - offset),
                           offset, 0, false};
        callDosOnFar(write, codeSegment());
        return false;
    }
    takeVideoMode();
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
    startCursorShape = shape;
    s.attribute = static_cast<uint8_t>(s.cells[s.row - 1][s.column - 1].attribute & ~BLINK_BIT);
    for (TakenVector& taken : takenVectors) {
        taken.previous = getInterruptVector(taken.vector);
        setInterruptVector(
            taken.vector, FarPointer{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(taken.handler)), codeSegment()});
    }
    vectorsTaken = true;
    setKeySource(readConsoleDosKey, nullptr);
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
    vectorsTaken = false;
    for (const TakenVector& taken : takenVectors) {
        setInterruptVector(taken.vector, taken.previous);
    }
    if (modeSwitched) {
        giveVideoModeBack();
        setBiosCursorShape(screen().cursorShape);
    }
}

// The DOS screen has no title.
void showFileInTitle(const char* /*path*/) {}
