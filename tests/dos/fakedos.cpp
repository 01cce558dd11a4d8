// FAKEDOS.COM: stays resident and answers interrupt 21h as the DOSBox tests need a DOS
// to answer that DOSBox is not. The word after the name sets what it does, in the copy
// already resident when there is one (it is asked with AX=FD42h, which it answers 42FDh):
//   V  a DOS 2.0: version 2.0 from 30h; 60h (TRUENAME) and 68h (commit) unknown, so
//      they come back with the caller's flags, untouched
//   F  the next create (3Ch) meets a critical error (int 24h) where Fail is allowed:
//      answered Fail, the create fails with 53h ("Fail on INT 24")
//   A  the same where Fail is not allowed: whatever the answer, the program is ended
//      (4Ch), as DOS ends it after an Abort, or a Fail it cannot take
//   0  none of these
// Every other call goes on to the DOS that was there.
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
    andb $0xDF, %al
    movb %al, %bl
    movw $0xFD42, %ax
    int $0x21
    cmpw $0x42FD, %ax
    jne 2f
    movw $0x4C00, %ax
    int $0x21
2:  call takeMode
    movw $0x3521, %ax
    int $0x21
    movw %bx, previousDos
    movw %es, previousDos + 2
    movw $0x2521, %ax
    movw $fakeDos, %dx
    int $0x21
    movw $0x3100, %ax
    movw $((residentEnd - _start + 0x100 + 15) / 16), %dx
    int $0x21

# BL: the mode's letter (bit 5 cleared).
takeMode:
    movb $0, %cs:dos2
    movb $0, %cs:criticalBits
    cmpb $'V', %bl
    jne 1f
    movb $1, %cs:dos2
1:  cmpb $'F', %bl
    jne 2f
    movb $0x3F, %cs:criticalBits   # write, data area; Fail, Retry, Ignore allowed
2:  cmpb $'A', %bl
    jne 3f
    movb $0x37, %cs:criticalBits   # write, data area; Retry and Ignore, not Fail
3:  ret

fakeDos:
    cmpw $0xFD42, %ax
    jne 1f
    call takeMode
    movw $0x42FD, %ax
    iretw
1:  cmpb $0, %cs:dos2
    je 3f
    cmpb $0x30, %ah
    jne 2f
    movw $0x0002, %ax
    xorw %bx, %bx
    xorw %cx, %cx
    iretw
2:  cmpb $0x60, %ah
    je 9f
    cmpb $0x68, %ah
    je 9f
3:  cmpb $0x3C, %ah
    jne 8f
    cmpb $0, %cs:criticalBits
    je 8f
    pushw %di
    movb %cs:criticalBits, %ah
    movb %ah, %cs:lastBits
    movb $0, %cs:criticalBits
    movb $3, %al
    movw $0x0A, %di
    int $0x24
    popw %di
    cmpb $3, %al
    jne 4f
    testb $0x08, %cs:lastBits
    jz 4f
    pushw %bp
    movw %sp, %bp
    orb $1, 6(%bp)    # carry in the caller's flags
    popw %bp
    movw $0x53, %ax
    iretw
4:  movw $0x4C02, %ax
    int $0x21
8:  ljmp *%cs:previousDos
9:  iretw

previousDos:
    .word 0, 0
dos2:
    .byte 0
criticalBits:
    .byte 0
lastBits:
    .byte 0
residentEnd:
    .code16gcc
)");
