#!/usr/bin/env python3
"""The DOS program's benchmark: PELBENCH.COM in DOSBox, an emulated 386 at a fixed
8,000 cycles a millisecond and at DOSBox's default 3,000, loading and saving a generated
pelno.ini of 500 profiles beside the file's bytes moved once and a line copy in the same
session, and loading the same profiles as another editor leaves them (LF line ends, keys
in small letters, comment lines); then the size of PELNOCFG.COM and the memory it leaves
free once the 500 profiles are loaded. Writes the figures as a Google Benchmark JSON file
for bench/table.py.

No window is needed (SDL's dummy video driver): nothing is typed, and the tool writes
its results into the mounted folder.

usage: dos_bench.py DOS_BUILD_DIR OUT_JSON [ROUNDS]"""

import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

PROFILES = 500
CYCLES = 8000
DEFAULT_CYCLES = 3000  # what DOSBox runs at unless told otherwise
# The start-up keeps this much of the data segment for the stack, below its top.
STACK_BYTES = 0x1000
KEY_NAMES = ["KEY_UP", "KEY_DOWN", "KEY_LEFT", "KEY_RIGHT", "KEY_A", "KEY_B", "KEY_X", "KEY_Y", "KEY_L", "KEY_R",
             "KEY_START", "KEY_SELECT"]


def generated_ini(profiles):
    """The file of the Linux load and save benchmarks (bench/bench_files.cpp): 19 lines a
    profile, the header and all 18 keys, then an empty line, CR LF line ends."""
    scale, update, boolean = ["Zoom", "Scale", "Jitter"], ["15FPS", "30FPS", "60FPS"], ["FALSE", "TRUE"]
    lines = ["[Pelno]", "LogFile=pelno.log", ""]
    for p in range(profiles):
        lines += ["[default]" if p == 0 else "[p%d]" % p, "ScreenScale=" + scale[p % 3],
                  "ScreenUpdate=" + update[p % 3]]
        for b, key in enumerate(KEY_NAMES):
            low = 0x10 + (p * 7 + b * 5) % 0x40
            code = 0xE000 | low if (p + b) % 4 == 0 else low
            lines.append("%s=%s" % (key, "%04X" % code if code > 0xFF else "%02X" % code))
        lines += ["TPMScroll=" + boolean[p % 2], "TPMTap=" + boolean[(p + 1) % 2], "TPMRight=" + KEY_NAMES[p % 12],
                  "TPMLeft=" + KEY_NAMES[(p + 5) % 12], ""]
    return ("\r\n".join(lines) + "\r\n").encode()


def other_editors_ini(profiles):
    """The same profiles as another editor leaves them (bench/bench_files.cpp's
    otherEditorsText): every line ended by LF alone, every key in small letters, and a
    comment line before each section's header."""
    lines, sections = [], 0
    for line in generated_ini(profiles).decode().split("\r\n")[:-1]:
        if line.startswith("["):
            lines.append("; section %d" % sections)
            sections += 1
        key, equals, value = line.partition("=")
        lines.append(key.lower() + equals + value if equals else line)
    return ("\n".join(lines) + "\n").encode()


def symbols(elf):
    """The start-up's layout symbols of a linked DOS program, by name."""
    nm = shutil.which("nm") or shutil.which("llvm-nm")
    out = subprocess.run([nm, elf], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] in ("__bss_end", "__data_paragraph"):
            found[parts[2]] = int(parts[0], 16)
    return found


def run_dosbox(work, rounds, cycles):
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\noutput=surface\n[dosbox]\nmachine=svga_s3\nmemsize=16\n"
                "[cpu]\ncore=normal\ncputype=386\ncycles=fixed %d\n"
                "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[dos]\nkeyboardlayout=none\n"
                "[autoexec]\nmount c \"%s\"\nc:\nPELBENCH %d\nexit\n" % (cycles, work, rounds))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with open(os.path.join(work, "dosbox.log"), "w") as log:
        subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, stdout=log, stderr=log, cwd=work,
                       timeout=600, check=False)
    results = {}
    if not os.path.exists(os.path.join(work, "TIMING.TXT")):
        with open(os.path.join(work, "dosbox.log")) as log:
            raise RuntimeError("PELBENCH wrote no results; DOSBox said:\n" + log.read())
    with open(os.path.join(work, "TIMING.TXT")) as f:
        for line in f:
            name, *values = line.split()
            results[name] = values
    if "failed" in results:
        raise RuntimeError("PELBENCH failed at: " + " ".join(results["failed"]))
    return results


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, out_json = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    def session(form, ini, cycles):
        work = tempfile.mkdtemp(prefix="pelnocfg-dos-bench-")
        try:
            shutil.copy(os.path.join(build, "PELBENCH.COM"), work)
            with open(os.path.join(work, "PELNO.INI"), "wb") as f:
                f.write(ini)
            return run_dosbox(work, rounds, cycles)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    # The sessions at once, each DOSBox on its own: their times are emulated time.
    kinds = [(form, ini, cycles) for form, ini in (("written", generated_ini(PROFILES)),
                                                   ("other", other_editors_ini(PROFILES)))
             for cycles in (CYCLES, DEFAULT_CYCLES)]
    with concurrent.futures.ThreadPoolExecutor(len(kinds)) as pool:
        running = {(form, cycles): pool.submit(session, form, ini, cycles) for form, ini, cycles in kinds}
    sessions = {key: future.result() for key, future in running.items()}
    results = sessions[("written", CYCLES)]

    hz = int(results["clock_hz"][0])

    def fastest_ms(name, session=results):
        return min(int(v) for v in session[name]) * 1e3 / hz

    for key, session in sessions.items():
        if int(session["profiles"][0]) != PROFILES:
            raise RuntimeError("PELBENCH loaded %s profiles from the %s file" % (session["profiles"][0], key[0]))
    copy_ms, line_ms, shell_ms = fastest_ms("copy"), fastest_ms("line_copy"), fastest_ms("shell")
    timing = {"copy_ms": copy_ms, "line_copy_ms": line_ms, "shell_ms": shell_ms, "bound_ms": fastest_ms("bound"),
              "cycles": CYCLES, "profiles": PROFILES, "rounds": rounds}
    # The same at DOSBox's default speed, and the other editors' file at both.
    more = []
    for cycles, suffix in ((CYCLES, ""), (DEFAULT_CYCLES, "AtDefaultSpeed")):
        written, other = sessions[("written", cycles)], sessions[("other", cycles)]
        at = {"bound_ms": fastest_ms("bound", written), "line_copy_ms": fastest_ms("line_copy", written),
              "cycles": cycles, "profiles": PROFILES, "rounds": rounds}
        if suffix:
            more.append(dict(name="BM_DosLoad" + suffix, ms=fastest_ms("load", written), **at))
            more.append(dict(name="BM_DosSave" + suffix, ms=fastest_ms("save", written), **at))
        more.append(dict(name="BM_DosLoadOtherEditors" + suffix, ms=fastest_ms("load", other),
                         baseline_ms=fastest_ms("load", written), **at))

    number = {name: int(values[0]) for name, values in results.items() if len(values) == 1 and values[0].isdigit()}
    # The blocks the allocator's searches looked at during a load: a few a request when
    # the searches start where the last one ended.
    visited = {"heap_blocks_visited": number["heap_visited"]}

    # The tool and PELNOCFG.COM start up alike and load with the same code, so after the
    # load their heaps hold the same blocks in the same places; PELNOCFG's heap is only
    # shorter or longer at the top, by the difference of their .bss ends. The memory DOS
    # has left beside each differs by their code and data segments, the paragraphs the
    # start-up keeps and the file stages above them.
    tool, program = symbols(os.path.join(build, "PELBENCH.elf")), symbols(os.path.join(build, "PELNOCFG.elf"))
    heap = (number["stack_top"] - STACK_BYTES - program["__bss_end"]) & ~3
    shift = heap - number["heap_size"]
    heap_free = number["heap_free"] + shift
    # The largest free block: the top one, unless the tool's largest lies below its top
    # block (a hole the load left, the same in both).
    tool_top = number["heap_size"] - number["heap_used_end"] - 4
    largest = heap - number["heap_used_end"] - 4
    if number["heap_largest"] != tool_top:
        largest = max(largest, number["heap_largest"])
    kept = program["__data_paragraph"] + (number["stack_top"] + 15) // 16 + number["stage_paragraphs"]
    dos_free = number["dos_free_paragraphs"] + number["kept_paragraphs"] - kept
    memory = {
        "com_bytes": os.path.getsize(os.path.join(build, "PELNOCFG.COM")),
        "com_limit_bytes": 65280,
        "heap_bytes": heap,
        "heap_free_bytes": heap_free,
        "heap_largest_bytes": largest,
        "heap_held_bytes": heap - heap_free,
        "conventional_bytes": number["given_paragraphs"] * 16,
        "program_bytes": kept * 16,
        "dos_free_bytes": dos_free * 16,
    }
    report = {
        "context": {"executable": "PELBENCH.COM in DOSBox (cputype=386, cycles=fixed %d and %d)" %
                    (CYCLES, DEFAULT_CYCLES)},
        "benchmarks": [
            dict(name="BM_DosLoad", ms=fastest_ms("load"), baseline_ms=copy_ms, **timing, **visited),
            dict(name="BM_DosSave", ms=fastest_ms("save"), baseline_ms=copy_ms, **timing),
            dict(name="BM_DosMemory", **memory),
        ] + more,
    }
    with open(out_json, "w") as f:
        json.dump(report, f, indent=2)


if __name__ == "__main__":
    main()
