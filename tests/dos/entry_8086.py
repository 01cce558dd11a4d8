#!/usr/bin/env python3
"""The first code PELNOCFG.COM runs, from _start up to dosCpuChecked, decides whether the
CPU is a 386; it must therefore run on an 8086. The built .COM is disassembled as 8086 code
over that range and every instruction is held against what an 8086 has: no operand-size or
address-size prefix, no 0F opcode, none of the opcodes the 80186 and later added.

The checker proves itself first on a table of instructions, each assembled by hand.

usage: entry_8086.py OBJDUMP NM PELNOCFG.elf PELNOCFG.COM"""

import os
import subprocess
import sys
import tempfile

COM_ORIGIN = 0x100
# Prefixes an 8086 has: the segment overrides, LOCK, REPNE and REP.
PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
# First bytes an 8086 lacks: FS/GS and the operand/address-size prefixes, the two-byte
# opcodes, PUSHA/POPA/BOUND/ARPL, PUSH and IMUL with an immediate, INS/OUTS, shifts by an
# immediate, ENTER/LEAVE.
NOT_8086 = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
            0xC0, 0xC1, 0xC8, 0xC9}


def disassemble(objdump, data, start, stop):
    """(offset, bytes, text) of each instruction of data[start:stop] as 8086 code."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(data)
        f.flush()
        out = subprocess.run([objdump, "-D", "-b", "binary", "-m", "i8086", "--start-address=%d" % start,
                              "--stop-address=%d" % stop, f.name], capture_output=True, text=True, check=True).stdout
    instructions = []
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) < 2 or not parts[0].strip().endswith(":"):
            continue
        offset = int(parts[0].strip()[:-1], 16)
        code = bytes(int(b, 16) for b in parts[1].split())
        text = parts[2].strip() if len(parts) > 2 else ""
        if not text and instructions:  # objdump continues a long instruction's bytes on a second line
            previous = instructions.pop()
            instructions.append((previous[0], previous[1] + code, previous[2]))
        else:
            instructions.append((offset, code, text))
    return instructions


def faults(instructions):
    """What in these instructions an 8086 cannot run."""
    found = []
    for offset, code, text in instructions:
        opcode = next((b for b in code if b not in PREFIXES_8086), None)
        if "(bad)" in text or opcode is None or opcode in NOT_8086:
            found.append("%04x: %s  %s" % (offset, code.hex(" "), text))
    return found


SELF_TEST = [
    # (bytes, an 8086 runs it)
    (bytes([0x9C]), True),                      # pushf
    (bytes([0x25, 0xFF, 0x0F]), True),          # and $0xfff,%ax
    (bytes([0xD1, 0xE0]), True),                # shl $1,%ax
    (bytes([0x2E, 0xA3, 0x10, 0x00]), True),    # mov %ax,%cs:0x10
    (bytes([0xF3, 0xAA]), True),                # rep stos
    (bytes([0xEB, 0xFE]), True),                # jmp .
    (bytes([0x66, 0x31, 0xED]), False),         # xor %ebp,%ebp
    (bytes([0x67, 0x8B, 0x00]), False),         # mov (%eax),%ax
    (bytes([0x0F, 0xB7, 0xE3]), False),         # movzwl-like two-byte opcode
    (bytes([0x2E, 0x66, 0xA3, 0, 0]), False),   # a size prefix behind a segment override
    (bytes([0x68, 0x34, 0x12]), False),         # push $0x1234
    (bytes([0x6A, 0x01]), False),               # push $1
    (bytes([0x60]), False),                     # pusha
    (bytes([0xC8, 0x02, 0x00, 0x00]), False),   # enter
    (bytes([0xC9]), False),                     # leave
    (bytes([0xC1, 0xE0, 0x04]), False),         # shl $4,%ax
    (bytes([0x6B, 0xC0, 0x03]), False),         # imul $3,%ax,%ax
    (bytes([0x0F, 0x84, 0x00, 0x00]), False),   # je near
]


def self_test(objdump):
    wrong = []
    for code, runs in SELF_TEST:
        found = faults(disassemble(objdump, code, 0, len(code)))
        if (not found) != runs:
            wrong.append("%s: %s" % (code.hex(" "), "flagged" if found else "passed"))
    return wrong


def symbol_addresses(nm, elf):
    out = subprocess.run([nm, elf], capture_output=True, text=True, check=True).stdout
    return {parts[2]: int(parts[0], 16) for parts in (line.split() for line in out.splitlines()) if len(parts) == 3}


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    objdump, nm, elf, com = sys.argv[1:]
    wrong = self_test(objdump)
    if wrong:
        print("the checker itself is wrong on:\n  " + "\n  ".join(wrong))
        return 1
    symbols = symbol_addresses(nm, elf)
    start, checked = symbols["_start"] - COM_ORIGIN, symbols["dosCpuChecked"] - COM_ORIGIN
    if start != 0 or checked <= start:
        print("_start is at %#x, dosCpuChecked at %#x of the file: the check is not the first code" % (start, checked))
        return 1
    with open(com, "rb") as f:
        data = f.read()
    instructions = disassemble(objdump, data, start, checked)
    found = faults(instructions)
    # The disassembly must end exactly at dosCpuChecked: no instruction runs across it.
    last_offset, last_code, _ = instructions[-1]
    if last_offset + len(last_code) != checked:
        found.append("the last instruction does not end at dosCpuChecked (%#x)" % checked)
    if found:
        print("instructions an 8086 lacks before the CPU check is done (%s):\n  %s" % (os.path.basename(com),
                                                                                     "\n  ".join(found)))
        return 1
    print("the %d instructions before dosCpuChecked all run on an 8086" % len(instructions))
    return 0


if __name__ == "__main__":
    sys.exit(main())
