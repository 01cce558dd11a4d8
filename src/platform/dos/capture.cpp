// The capture on the PC itself: while it waits, the keyboard interrupt (vector 9) is
// ours. The handler reads each byte from the keyboard controller's port 0x60, gives the
// acknowledge pulse on bit 7 of port 0x61, ends the interrupt at the interrupt
// controller (port 0x20) and stores the byte in the ring; the loop takes it from there.
// The system's own handler sees none of these bytes.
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

}  // namespace

void setRawByteSourceForTesting(RawByteSource, void*) {}

void restoreKeyboardVector() {
    if (installed) {
        setInterruptVector(9, previousHandler);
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
    restoreKeyboardVector();
    return value;
}
