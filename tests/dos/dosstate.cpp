// DOSSTATE.COM: one line on standard output with what a program must leave as it found
// it: the video mode (int 10h AH=0Fh) and the vectors of Ctrl-Break (1Bh), the keyboard
// (09h), Ctrl-C (23h) and critical errors (24h), as "MODE 03 1B=F000:FF53 ...".
asm(R"(
    .section .text.start,"ax",@progbits
    .code16
    .globl _start
_start:
    cld
    movw $line, %di
    movb $0x0F, %ah
    int $0x10
    call putText
    call putByte
    movw $vectors, %si
1:  lodsb
    testb %al, %al
    jz 2f
    pushw %si
    movb %al, %dl
    movb $' ', %al
    stosb
    movb %dl, %al
    call putByte
    movb $'=', %al
    stosb
    movb %dl, %al
    movb $0x35, %ah
    pushw %es
    int $0x21
    movw %es, %ax
    popw %es
    pushw %bx
    call putWord
    movb $':', %al
    stosb
    popw %ax
    call putWord
    popw %si
    jmp 1b
2:  movw $0x0A0D, %ax
    stosw
    movb $'$', %al
    stosb
    movw $line, %dx
    movb $9, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21

putText:
    movw $modeText, %si
3:  lodsb
    testb %al, %al
    jz 4f
    stosb
    jmp 3b
4:  movb $0x0F, %ah
    int $0x10
    ret

# AX in hex at DI.
putWord:
    pushw %ax
    movb %ah, %al
    call putByte
    popw %ax
# AL in hex at DI.
putByte:
    pushw %ax
    shrb $4, %al
    call putDigit
    popw %ax
    pushw %ax
    call putDigit
    popw %ax
    ret
putDigit:
    andb $0x0F, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 5f
    addb $7, %al
5:  stosb
    ret

modeText:
    .asciz "MODE "
vectors:
    .byte 0x1B, 0x09, 0x23, 0x24, 0
line:
    .space 80
    .code16gcc
)");
