// The capture on the PC itself: while it waits, the keyboard interrupt (vector 9) is
// ours. The handler reads each byte from the keyboard controller's port 0x60, gives the
// acknowledge pulse on bit 7 of port 0x61, ends the interrupt at the interrupt
// controller (port 0x20) and stores the byte in the ring; the loop takes it from there.
// The system's own handler sees none of these bytes. After the press the handler stays
// until the captured key is let go, so that neither its repeats nor its release (nor a
// Ctrl-Break made of it) reach the BIOS; then the BIOS keyboard buffer is emptied.
#include "platform/capture.h"

#include <cstddef>

#include "platform/common/captureloop.h"
#include "platform/dos/bios.h"
#include "platform/dos/console.h"
#include "platform/dos/doscapture.h"
#include "platform/win32mode.h"

extern "C" void dosScanCodeInterrupt();

static_assert(offsetof(ScanRing, writeIndex) == 17, "the handler stores at scanRing + 17");

// DS is loaded from the word the start-up left in the code segment; nothing else of the
// interrupted program is touched.
asm(R"(
    .code16
    .text
    .globl dosScanCodeInterrupt
dosScanCodeInterrupt:
    cli
    pushw %ax
    pushw %bx
    pushw %ds
    movw %cs:dosInterruptDataSegment, %ax
    movw %ax, %ds
    inb $0x60, %al
    movb %al, %bh
    inb $0x61, %al
    movb %al, %ah
    orb $0x80, %al
    outb %al, $0x61
    movb %ah, %al
    outb %al, $0x61
    movb $0x20, %al
    outb %al, $0x20
    movb %bh, %ah
    movzbw scanRing+17, %bx
    movb %ah, scanRing(%bx)
    incb %bl
    andb $15, %bl
    movb %bl, scanRing+17
    popw %ds
    popw %bx
    popw %ax
    sti
    iretw
    .code16gcc
)");

namespace {

bool installed = false;
FarPointer previousHandler;

// The BIOS clock's count of ticks (18.2 a second), at 0040:006C.
constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t TICK_COUNT = 0x6C;
constexpr unsigned MILLISECONDS_PER_TICK = 55;
constexpr unsigned RELEASE_WAIT_TICKS = (CAPTURE_RELEASE_WAIT_MS + MILLISECONDS_PER_TICK - 1) / MILLISECONDS_PER_TICK;

// Takes the ring's bytes until the captured key's release is among them, or the wait's
// ticks have gone by; the processor sleeps until the next interrupt between looks.
void awaitRelease(uint16_t value) {
    ReleaseWatch watch(value);
    unsigned ticks = 0;
    uint16_t lastTick = peekFarWord(BIOS_DATA, TICK_COUNT);
    while (ticks < RELEASE_WAIT_TICKS) {
        asm volatile("" ::: "memory");  // the handler changes the ring behind the loop's back
        while (!scanRingEmpty(scanRing)) {
            if (watch.isRelease(takeScanByte(scanRing))) {
                return;
            }
        }
        asm volatile("sti\n\thlt" ::: "memory");
        const uint16_t tick = peekFarWord(BIOS_DATA, TICK_COUNT);
        if (tick != lastTick) {
            lastTick = tick;
            ++ticks;
        }
    }
}

// Empties the BIOS keyboard buffer: while int 16h AH=01h finds a key (ZF clear), AH=00h
// takes it.
void flushBiosKeyboard() {
    for (;;) {
        uint8_t empty = 0;
        asm volatile("movb $0x01, %%ah\n\tint $0x16\n\tsetz %0" : "=qm"(empty) : : "eax", "memory", "cc");
        if (empty != 0) {
            return;
        }
        asm volatile("xorb %%ah, %%ah\n\tint $0x16" : : : "eax", "memory", "cc");
    }
}

}  // namespace

void setRawByteSourceForTesting(RawByteSource, void*) {}

void restoreKeyboardVector() {
    if (installed) {
        setInterruptVector(9, previousHandler);
        installed = false;
    }
}

void dropKeyboardVector() {
    if (installed) {
        writeInterruptVector(9, previousHandler);
        installed = false;
    }
}

uint16_t captureScanCode() {
    presentScreen();  // the caller's prompt
    previousHandler = getInterruptVector(9);
    uint16_t value = 0;
    // The loop empties the ring before it first asks for bytes; only then is the
    // handler put in, so that it never sees a half-reset ring.
    runCaptureLoop(
        scanRing, win32Mode,
        [](void*, ScanRing&) {
            if (!installed) {
                installed = true;
                setInterruptVector(9,
                                   FarPointer{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&dosScanCodeInterrupt)),
                                              codeSegment()});
            }
            asm volatile("" ::: "memory");  // the handler changes the ring behind the loop's back
            return true;
        },
        nullptr, &value);
    awaitRelease(value);
    restoreKeyboardVector();
    flushBiosKeyboard();
    return value;
}
