#!/usr/bin/env python3
"""Where the DOS program's load and save spend their instructions: PELBENCH.COM run once
in an emulated 386 (unicorn, from python3-unicorn) with a small DOS of its own, every
instruction counted by the function it belongs to, for each part PELBENCH times (load,
save, line copy, bound). The counts follow DOSBox's charges: an instruction costs one
cycle, and so does each element that rep movs or rep stos moves and each one that rep scas
or rep cmps looks at. DOS's own calls cost nothing here (in DOSBox
each costs about 0.6 ms), so the times this prints are the program's work alone, at
8,000 cycles a millisecond as bench/dos_bench.py runs it.

usage: dos_profile.py [--other-editors] DOS_BUILD_DIR [PART [FUNCTION]]
  --other-editors: the same profiles as another editor leaves them (LF line ends, keys
    in small letters, comment lines), as bench/dos_bench.py's second file
  PART (load, save, line_copy, bound): also the source lines of that part by count
    (addr2line; build with -g, e.g. -DCMAKE_CXX_FLAGS_MINSIZEREL=-g, which changes no
    instruction)
  FUNCTION (its name as nm -C prints it): also its instructions with their counts"""

import bisect
import collections
import os
import subprocess
import sys

from dos_bench import PROFILES, generated_ini, other_editors_ini

try:
    import unicorn
    from unicorn import x86_const as x86
except ImportError:
    sys.exit("dos_profile.py needs unicorn's Python module (Debian: python3-unicorn)")

SEGMENT = 0x1000  # where the program's PSP is put
BASE = SEGMENT * 16
MEMORY_TOP = 0x9000  # the paragraph DOS's memory ends at, as the PSP says
CYCLES_PER_MS = 8000
# PELBENCH's timed parts, in the order of its calls of timerClocks: each part starts at
# one call and ends at the next.
PARTS = ["load", None, "save", None, "line_copy", None, "bound"]


def code_symbols(elf):
    """The functions of the linked program by address, and the start of its data."""
    out = subprocess.run(["nm", "-n", "-C", elf], capture_output=True, text=True, check=True).stdout
    functions, data = [], None
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) != 3:
            continue
        address, kind, name = int(parts[0], 16), parts[1], parts[2]
        if name == "__data_paragraph":
            data = address * 16
        if kind in "tTWw":
            functions.append((address, name))
    return sorted(f for f in functions if f[0] < data)


class Dos:
    """The DOS calls PELBENCH makes, over files held in memory."""

    def __init__(self, emulator, files):
        self.cpu, self.files, self.handles, self.next_handle = emulator, files, {}, 5

    def name(self, segment, offset):
        address, text = segment * 16 + offset, b""
        while (byte := bytes(self.cpu.mem_read(address, 1))) != b"\0":
            text += byte
            address += 1
        return text.decode("latin-1").upper().split("\\")[-1]

    def carry(self, error=None):
        flags = self.cpu.reg_read(x86.UC_X86_REG_EFLAGS)
        self.cpu.reg_write(x86.UC_X86_REG_EFLAGS, flags | 1 if error else flags & ~1)
        if error:
            self.cpu.reg_write(x86.UC_X86_REG_AX, error)

    def interrupt(self, cpu, number, _):
        reg = lambda r: cpu.reg_read(r)
        ah, bx, cx, dx, ds = (reg(x86.UC_X86_REG_AX) >> 8, reg(x86.UC_X86_REG_BX), reg(x86.UC_X86_REG_CX),
                              reg(x86.UC_X86_REG_DX), reg(x86.UC_X86_REG_DS))
        if number == 0x10:
            if ah == 0x0F:
                cpu.reg_write(x86.UC_X86_REG_AX, 0x5003)  # 80 columns, mode 3
            return
        if number != 0x21:
            return
        self.carry()
        if ah == 0x4C:
            cpu.emu_stop()
        elif ah == 0x30:
            cpu.reg_write(x86.UC_X86_REG_AX, 5)
        elif ah == 0x48:
            cpu.reg_write(x86.UC_X86_REG_BX, 0x4000)
            self.carry(8)
        elif ah in (0x3C, 0x3D):
            name = self.name(ds, dx)
            if ah == 0x3C:
                self.files[name] = bytearray()
            elif name not in self.files:
                return self.carry(2)
            self.handles[self.next_handle] = [name, 0]
            cpu.reg_write(x86.UC_X86_REG_AX, self.next_handle)
            self.next_handle += 1
        elif ah == 0x3E:
            self.handles.pop(bx, None)
        elif ah == 0x3F:
            name, at = self.handles[bx]
            data = bytes(self.files[name][at:at + cx])
            cpu.mem_write(ds * 16 + dx, data)
            self.handles[bx][1] += len(data)
            cpu.reg_write(x86.UC_X86_REG_AX, len(data))
        elif ah == 0x40:
            if bx in self.handles:
                name, at = self.handles[bx]
                self.files[name][at:at + cx] = cpu.mem_read(ds * 16 + dx, cx)
                self.handles[bx][1] += cx
            cpu.reg_write(x86.UC_X86_REG_AX, cx)
        elif ah in (0x41, 0x43):
            name = self.name(ds, dx)
            if name not in self.files:
                return self.carry(2)
            if ah == 0x41:
                del self.files[name]
            else:
                cpu.reg_write(x86.UC_X86_REG_CX, 0x20)
        elif ah == 0x56:
            target = self.name(reg(x86.UC_X86_REG_ES), reg(x86.UC_X86_REG_DI))
            self.files[target] = self.files.pop(self.name(ds, dx))
        elif ah == 0x60:
            path = b"C:\\" + self.name(ds, reg(x86.UC_X86_REG_SI)).encode() + b"\0"
            cpu.mem_write(reg(x86.UC_X86_REG_ES) * 16 + reg(x86.UC_X86_REG_DI), path)
        elif ah == 0x4B:
            self.carry(2)  # no shell to start
        # Anything else (vectors, version checks, commit, resize) succeeds doing nothing.


def run(build, ini):
    elf = os.path.join(build, "PELBENCH.elf")
    functions = code_symbols(elf)
    starts = [address for address, _ in functions]
    timer = next(address for address, name in functions if name.endswith("timerClocks()"))
    cpu = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_16)
    cpu.mem_map(0, 0x110000)
    with open(os.path.join(build, "PELBENCH.COM"), "rb") as f:
        cpu.mem_write(BASE + 0x100, f.read())
    psp = bytearray(256)
    psp[0:4] = bytes([0xCD, 0x20, MEMORY_TOP & 0xFF, MEMORY_TOP >> 8])
    psp[0x80:0x84] = b"\x02 1\r"  # one round
    cpu.mem_write(BASE, bytes(psp))
    for register in (x86.UC_X86_REG_CS, x86.UC_X86_REG_DS, x86.UC_X86_REG_ES, x86.UC_X86_REG_SS):
        cpu.reg_write(register, SEGMENT)
    cpu.reg_write(x86.UC_X86_REG_SP, 0xFFFE)
    dos = Dos(cpu, {"PELNO.INI": bytearray(ini)})
    cpu.hook_add(unicorn.UC_HOOK_INTR, dos.interrupt)
    cpu.hook_add(unicorn.UC_HOOK_INSN, lambda *_: 0, None, 1, 0, x86.UC_X86_INS_IN)
    cpu.hook_add(unicorn.UC_HOOK_INSN, lambda *_: None, None, 1, 0, x86.UC_X86_INS_OUT)

    counts = collections.Counter()  # (part, offset): times an instruction began
    repeats = collections.Counter()  # (part, offset): further turns of a rep instruction
    state = {"part": None, "timer_calls": 0, "last": -1}

    def step(_cpu, address, _size, _):
        offset = address - BASE
        if offset == state["last"]:
            repeats[(state["part"], offset)] += 1
            return
        state["last"] = offset
        if offset == timer:
            calls = state["timer_calls"]
            state["part"] = PARTS[calls] if calls < len(PARTS) else None
            state["timer_calls"] = calls + 1
        counts[(state["part"], offset)] += 1

    cpu.hook_add(unicorn.UC_HOOK_CODE, step, None, BASE, BASE + 0xFFFF)
    cpu.emu_start(BASE + 0x100, 0xFFFFFFFF)

    # Every turn of a rep instruction is charged: DOSBox takes a cycle for each element that
    # rep movs or rep stos moves, and for each one that rep scas or rep cmps looks at.
    cycles = collections.Counter(counts)
    for key, turns in repeats.items():
        cycles[key] += turns

    def function_of(offset):
        i = bisect.bisect_right(starts, offset) - 1
        return functions[i][1] if i >= 0 else "?"

    return cycles, function_of, functions, elf


def main():
    other = len(sys.argv) > 1 and sys.argv[1] == "--other-editors"
    if other:
        del sys.argv[1]
    if len(sys.argv) < 2 or len(sys.argv) > 4:
        sys.exit(__doc__)
    ini = other_editors_ini(PROFILES) if other else generated_ini(PROFILES)
    cycles, function_of, functions, elf = run(sys.argv[1], ini)
    for part in (p for p in PARTS if p):
        by_function, total = collections.Counter(), 0
        for (where, offset), count in cycles.items():
            if where == part:
                by_function[function_of(offset)] += count
                total += count
        print("== %s: %d cycles = %.1f ms" % (part, total, total / CYCLES_PER_MS))
        for name, count in by_function.most_common(15):
            print("  %9d %5.1f%%  %s" % (count, 100.0 * count / total, name[:90]))
    if len(sys.argv) < 3:
        return
    part = sys.argv[2]
    mine = {offset: count for (where, offset), count in cycles.items() if where == part}
    offsets = sorted(mine)
    lines = subprocess.run(["addr2line", "-e", elf] + ["%x" % o for o in offsets], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    by_line = collections.Counter()
    for offset, line in zip(offsets, lines):
        by_line[line.split("/src/")[-1].split(" ")[0]] += mine[offset]
    print("== source lines of %s" % part)
    for line, count in by_line.most_common(40):
        print("  %9d  %s" % (count, line))
    if len(sys.argv) < 4:
        return
    start = next(address for address, name in functions if name == sys.argv[3])
    end = next((address for address, _ in functions if address > start), start + 0x10000)
    listing = subprocess.run(["objdump", "-d", "-m", "i386", "-M", "data16,addr16", "--no-show-raw-insn",
                              "--start-address=%d" % start, "--stop-address=%d" % end, elf],
                             capture_output=True, text=True, check=True).stdout
    print("== %s in %s" % (sys.argv[3], part))
    for line in listing.splitlines():
        head = line.split(":", 1)[0].strip()
        if head and all(c in "0123456789abcdef" for c in head):
            print("%9d %s" % (mine.get(int(head, 16), 0), line.strip()))


if __name__ == "__main__":
    main()
