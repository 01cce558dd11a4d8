// GLYPHS.COM: the end-to-end tests learn DOSBox's character shapes from it. It hides the
// cursor, shows the 256 characters in cells 0 to 255 of the screen in light grey on
// black, waits for a key and ends.
asm(R"(
    .section .text.start,"ax",@progbits
    .code16
    .globl _start
_start:
    movw $0x0100, %ax
    movw $0x2000, %cx
    int $0x10
    movw $0xB800, %ax
    movw %ax, %es
    xorw %di, %di
    movw $0x0720, %ax
    movw $2000, %cx
    cld
    rep stosw
    xorw %di, %di
    movw $0x0700, %ax
    movw $256, %cx
1:  stosw
    incb %al
    loop 1b
    movw $0x0700, %ax
    int $0x21
    movw $0x0100, %ax
    movw $0x0607, %cx
    int $0x10
    movw $0x4C00, %ax
    int $0x21
    .code16gcc
)");
