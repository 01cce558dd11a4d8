// SETMODE.COM: sets the video mode its one hex digit names ("SETMODE 1": 40x25 colour
// text), for the DOSBox tests of a program started in another mode than 80x25.
asm(R"(
    .section .text.start,"ax",@progbits
    .code16
    .globl _start
_start:
    movw $0x81, %si
    cld
1:  lodsb
    cmpb $0x20, %al
    je 1b
    subb $'0', %al
    cmpb $9, %al
    jbe 2f
    andb $0xDF, %al
    subb $7, %al
2:  xorb %ah, %ah
    int $0x10
    movw $0x4C00, %ax
    int $0x21
    .code16gcc
)");
