// Calls into DOS and the BIOS, port access and far memory, for the real-mode build.
// The program runs with DS = ES = SS on its data segment; the code segment is the PSP's.
// Far memory is reached through FS, so that ES stays what the compiled code expects.
#pragma once

#include <cstdint>

// The registers of a DOS call, in and out; carry is set when DOS reports an error, and
// ax then holds the DOS error code. Every call clears carry before it goes to DOS: a
// function this DOS does not know comes back with the caller's flags, which must then
// read as no answer rather than as whatever the compiled code left there.
struct DosRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t di;
    bool carry;
};

// Interrupt 0x21 with the data segment in DS and ES.
inline void callDos(DosRegisters& r) {
    uint8_t carry = 0;
    asm volatile("clc\n\tint $0x21\n\tsetc %0"
                 : "=qm"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+D"(r.di)
                 :
                 : "memory", "cc", "esi");
    r.carry = carry != 0;
}

// Interrupt 0x10 (video BIOS): ax, bx, cx, dx in; ax, bx, cx, dx out.
inline void callVideoBios(DosRegisters& r) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory", "cc", "esi", "edi");
}

inline uint8_t readPort(uint16_t port) {
    uint8_t value = 0;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline uint8_t peekFarByte(uint16_t segment, uint16_t offset) {
    uint8_t value = 0;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

inline uint16_t peekFarWord(uint16_t segment, uint16_t offset) {
    uint16_t value = 0;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%w2), %0" : "=r"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

// Copies bytes from the data segment to segment:offset, or back: four at a time (rep
// movsd), then the last one to three.
inline void copyToFar(uint16_t segment, uint16_t offset, const void* from, uint16_t bytes) {
    uint32_t source = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(from));
    uint32_t target = offset;
    uint32_t count = bytes >> 2U;
    asm volatile("pushw %%es\n\tmovw %w4, %%es\n\tcld\n\trep movsl\n\tmovl %3, %%ecx\n\trep movsb\n\tpopw %%es"
                 : "+S"(source), "+D"(target), "+c"(count)
                 : "r"(static_cast<uint32_t>(bytes & 3U)), "r"(segment)
                 : "memory");
}

inline void copyFromFar(void* to, uint16_t segment, uint16_t offset, uint16_t bytes) {
    uint32_t source = offset;
    uint32_t target = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(to));
    uint32_t count = bytes >> 2U;
    asm volatile("pushw %%ds\n\tmovw %w4, %%ds\n\tcld\n\trep movsl\n\tmovl %3, %%ecx\n\trep movsb\n\tpopw %%ds"
                 : "+S"(source), "+D"(target), "+c"(count)
                 : "r"(static_cast<uint32_t>(bytes & 3U)), "r"(segment)
                 : "memory");
}

// Read (3Fh) or write (40h) of bytes at segment:0 through a handle: DS is on that segment
// for the call alone (the interrupt handlers never rely on DS). ax and carry as callDos
// has them.
inline void callDosOnFar(DosRegisters& r, uint16_t segment) {
    uint8_t carry = 0;
    asm volatile("pushw %%ds\n\tmovw %w5, %%ds\n\tclc\n\tint $0x21\n\tpopw %%ds\n\tsetc %0"
                 : "=qm"(carry), "+a"(r.ax)
                 : "b"(r.bx), "c"(r.cx), "d"(r.dx), "S"(segment)
                 : "memory", "cc");
    r.carry = carry != 0;
}

// The data segment, as the start-up set it.
inline uint16_t dataSegment() {
    uint16_t segment = 0;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// A far pointer as interrupt vectors hold it.
struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};

// DOS get and set interrupt vector (functions 35h and 25h).
inline FarPointer getInterruptVector(uint8_t vector) {
    FarPointer handler{};
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%ax\n\tpopw %%es"
                 : "=a"(handler.segment), "=b"(handler.offset)
                 : "a"(static_cast<uint16_t>(0x3500 | vector))
                 : "memory", "cc");
    return handler;
}

inline void setInterruptVector(uint8_t vector, FarPointer handler) {
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | vector)), "r"(handler.segment), "d"(handler.offset)
                 : "memory", "cc");
}

// The vector written into the interrupt table itself, with interrupts off, for where a
// DOS call must not be made (a critical-error handler).
inline void writeInterruptVector(uint8_t vector, FarPointer handler) {
    asm volatile("pushf\n\tcli" ::: "memory");
    copyToFar(0, static_cast<uint16_t>(vector * 4U), &handler, sizeof handler);
    asm volatile("popf" ::: "memory", "cc");
}

// The code segment, where the interrupt handlers are.
inline uint16_t codeSegment() {
    uint16_t segment = 0;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}
