// Start-up of the .COM program. DOS loads the file at PSP:0100 with every segment
// register on the PSP. The code stays there; the data (constants, variables, then the
// cleared .bss, the heap and the stack) gets a 64 KB segment of its own right after the
// code, which is why it is linked at offset 0 and loaded behind the code in the file.
// The program then runs with DS = ES = SS on that segment until it ends through DOS
// function 4Ch.
#include <cstdint>

#include "platform/dos/bios.h"
#include "platform/dos/dosheap.h"
#include "platform/dos/filestage.h"

extern "C" {
// From the linker script.
extern char __bss_start[];
extern char __bss_end[];
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
// Set by the entry code below.
uint16_t dosPspSegment;
uint16_t dosStackTop;
[[noreturn]] void dosStart();
}

// The program's main() (src/app/main.cpp), the entry of every build; a freestanding build
// gives it no special meaning, so it is called like any function.
int main(int argc, char** argv);

// The entry point, the first bytes of the file. The program is built for a 386 (32-bit
// registers behind operand-size prefixes), so the first thing it does, in instructions an
// 8086 has, is find out whether it runs on one: bits 12 to 15 of FLAGS cannot be cleared
// on an 8086 or 80186, and cannot be set on a 286 in real mode. Any other CPU is told so
// in one line and the program ends. Everything up to dosCpuChecked is held to the 8086's
// instructions (a test of the built program disassembles it).
// Then: not enough memory for the data segment (less than the image, the .bss and 8 KB for
// heap and stack) ends the program at once.
asm(R"(
    .section .text.start,"ax",@progbits
    .code16
    .globl _start
_start:
    pushf
    popw %cx
    movw %cx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 7f
    movw %cx, %ax
    orw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    testw $0xF000, %ax
    jz 7f
    pushw %cx
    popf
    jmp dosCpuChecked
7:  movw $cpuTooOldText, %dx
    movb $9, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
    .globl dosCpuChecked
dosCpuChecked:
    movw %cs, %ax
    addw $__data_paragraph, %ax
    movw %ax, %cs:dosInterruptDataSegment
    movw %ds:2, %bx
    subw %ax, %bx
    jbe 9f
    cmpw $0x1000, %bx
    jae 1f
    shlw $4, %bx
    jmp 2f
1:  movw $0xFFF0, %bx
2:  cmpw $__bss_end + 0x2000, %bx
    jb 9f
    movw %ds, %dx
    movw %ax, %ds
    movw %ax, %es
    cli
    movw %ax, %ss
    movzwl %bx, %esp
    sti
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %dx, dosPspSegment
    movw %bx, dosStackTop
    xorl %ebp, %ebp
    calll dosStart
9:  movw $noMemoryText, %dx
    movb $9, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
noMemoryText:
    .ascii "Error: Out of Memory!\r\n$"
cpuTooOldText:
    .ascii "Error: pelnocfg needs a 386 or later!\r\n$"
    .globl dosInterruptDataSegment
dosInterruptDataSegment:
    .word 0
    .code16gcc
    .text
)");

namespace {

constexpr int MOST_ARGUMENTS = 8;
constexpr uint16_t COMMAND_TAIL = 0x80;
constexpr uint16_t PSP_MEMORY_TOP = 0x02;
constexpr uint16_t STACK_BYTES = 0x1000;

char commandTail[128];
char programName[] = "PELNOCFG";
char* arguments[MOST_ARGUMENTS + 1];

// The words of the command tail in the PSP, as argv has them.
int takeArguments() {
    const uint8_t length = peekFarByte(dosPspSegment, COMMAND_TAIL);
    copyFromFar(commandTail, dosPspSegment, COMMAND_TAIL + 1, length < 127 ? length : 127);
    int count = 0;
    arguments[count++] = programName;
    char* p = commandTail;
    while (*p != '\0' && count < MOST_ARGUMENTS) {
        while (*p == ' ' || *p == '\t' || *p == '\r') {
            *p++ = '\0';
        }
        if (*p == '\0') {
            break;
        }
        arguments[count++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r') {
            ++p;
        }
    }
    arguments[count] = nullptr;
    return count;
}

[[noreturn]] void exitToDos(uint8_t status) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)));
    __builtin_unreachable();
}

}  // namespace

extern "C" [[noreturn]] void dosStart() {
    // The heap is what lies between the .bss and the stack.
    startDosHeap(__bss_end, static_cast<uint16_t>(dosStackTop - STACK_BYTES - reinterpret_cast<uintptr_t>(__bss_end)));
    // The memory DOS gave the program goes on past the data segment's top to the
    // paragraph the PSP names.
    startFileStages(static_cast<uint16_t>(dataSegment() + (dosStackTop + 15U) / 16U),
                    peekFarWord(dosPspSegment, PSP_MEMORY_TOP));
    for (Constructor* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
        (*constructor)();
    }
    const int count = takeArguments();
    exitToDos(static_cast<uint8_t>(main(count, arguments)));
}
