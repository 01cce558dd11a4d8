#!/usr/bin/env python3
"""Prints one table from the JSON output of the benchmark binaries given as arguments."""
import json
import sys


def load(paths):
    """The runs of the JSON files, by name. A path given as "2cores=PATH" is a run on two
    cores: its names end in " (2 cores)"; "deb=PATH" and "tar=PATH" are runs of the
    release artefacts' programs, named after them."""
    runs = {}
    suffixes = {"2cores=": " (2 cores)", "deb=": " (the .deb's program)", "tar=": " (the .tar.gz's program)"}
    for path in paths:
        suffix = ""
        for prefix, name in suffixes.items():
            if path.startswith(prefix):
                path, suffix = path[len(prefix):], name
        with open(path) as f:
            for run in json.load(f)["benchmarks"]:
                name = run["name"].split("/iterations")[0]
                runs[name + suffix] = run
    return runs


def load_wine(paths):
    """The runs of the Windows program's file benchmarks under wine, given as "wine=PATH":
    their names end in " (wine)"."""
    runs = {}
    for name, run in load(path[len("wine="):] for path in paths).items():
        runs[name + " (wine)"] = run
    return runs


def wine_rows(runs, row):
    """The Windows program's load and save under wine beside the same rows on Linux: no
    target (wine is not Windows); the Linux figure of the same row is shown with it."""
    places = {"Disk": "disk", "Ram": "tmpfs"}
    sizes = (("small", "2,000"), ("large", "20,000"))
    for operation, label in (("Load", "load"), ("Save", "save")):
        for place, where in places.items():
            run, linux = f"BM_{operation}{place} (wine)", f"BM_{operation}{place}"
            if run not in runs:
                continue
            if runs[run].get("error_occurred"):
                row(f"{label} ({where}) under wine: error: {runs[run].get('error_message')}", "", "", "", "", None)
                continue
            for size, count in sizes:
                ms, baseline = runs[run][size + "_ms"], runs[run][size + "_baseline_ms"]
                beside = "none"
                if linux in runs:
                    linux_ms = runs[linux][size + "_ms"]
                    beside = f"none; Linux {linux_ms / runs[linux][size + '_baseline_ms']:.2f}x"
                    absolute = f"{ms:.2f} ms ({ms / linux_ms:.1f}x Linux)"
                else:
                    absolute = f"{ms:.2f} ms"
                row(f"{label} {count} profiles ({where}) under wine", absolute, f"{baseline:.2f} ms",
                    f"{ms / baseline:.2f}x", beside, None)
            small, large = runs[run]["small_ms"], runs[run]["large_ms"]
            stdio = runs[run]["large_baseline_ms"] / runs[run]["small_baseline_ms"]
            row(f"growth: {label} 20,000 vs 2,000 ({where}) under wine", f"{large:.2f} ms",
                f"{small:.2f} ms; stdio {stdio:.2f}x", f"{large / small:.2f}x", "none", None)


def main():
    arguments = sys.argv[1:]
    runs = load(path for path in arguments if not path.startswith("wine="))
    runs.update(load_wine(path for path in arguments if path.startswith("wine=")))
    rows = []
    failures = 0

    def row(name, absolute, baseline, ratio, target, passed):
        nonlocal failures
        verdict = "" if passed is None else ("pass" if passed else "FAIL")
        failures += passed is False
        rows.append((name, absolute, baseline, ratio, target, verdict))

    def counter(run, key):
        return runs[run][key] if run in runs else None

    places = {"Disk": "disk", "Ram": "tmpfs"}
    sizes = (("small", "2,000"), ("large", "20,000"))
    for operation, label in (("Load", "load"), ("Save", "save")):
        for place, where in places.items():
            run = f"BM_{operation}{place}"
            if run not in runs:
                continue
            for size, count in sizes:
                ms, baseline = counter(run, size + "_ms"), counter(run, size + "_baseline_ms")
                ratio = ms / baseline
                row(f"{label} {count} profiles ({where})", f"{ms:.2f} ms", f"{baseline:.2f} ms", f"{ratio:.2f}x",
                    "<= 1.5x", ratio <= 1.5)
    wine_rows(runs, row)
    # On tmpfs the growth is the code's own; on the disk the device's costs do not grow
    # in step with the bytes (the stdio baseline's growth is shown beside it), so only
    # the tmpfs rows are held to the target.
    for operation, label in (("Load", "load"), ("Save", "save")):
        for place, where in places.items():
            run = f"BM_{operation}{place}"
            if run not in runs:
                continue
            small, large = counter(run, "small_ms"), counter(run, "large_ms")
            growth = large / small
            name = f"growth: {label} 20,000 vs 2,000 ({where})"
            if place == "Ram":
                row(name, f"{large:.2f} ms", f"{small:.2f} ms", f"{growth:.2f}x", "<= 11x", growth <= 11)
            else:
                stdio = counter(run, "large_baseline_ms") / counter(run, "small_baseline_ms")
                row(name, f"{large:.2f} ms", f"{small:.2f} ms; stdio {stdio:.2f}x", f"{growth:.2f}x",
                    "(the device's)", None)
    # Another editor's lines (LF line ends, keys in small letters, comment lines) against
    # the same profiles as the editor writes them; a save against the least a durable
    # replacement of the same bytes takes (write, fsync, rename, fsync of the directory).
    for place, where in places.items():
        run = f"BM_OtherEditorsLoad/{place}"
        if run not in runs:
            continue
        for size in ("small", "large"):
            ms, baseline = counter(run, size + "_ms"), counter(run, size + "_baseline_ms")
            ratio = ms / baseline
            row(f"load {counter(run, size + '_profiles'):,.0f} profiles from other editors ({where})", f"{ms:.2f} ms",
                f"as the editor writes them {baseline:.2f} ms", f"{ratio:.2f}x", "<= 1.5x", ratio <= 1.5)
    run = "BM_DurableSave"
    if run in runs:
        for size in ("small", "large"):
            ms, baseline = counter(run, size + "_ms"), counter(run, size + "_baseline_ms")
            ratio = ms / baseline
            row(f"durable save {counter(run, size + '_profiles'):,.0f} profiles (disk)", f"{ms:.2f} ms",
                f"write + fsync + rename + dir fsync {baseline:.2f} ms", f"{ratio:.2f}x", "<= 1.4x", ratio <= 1.4)
    run = "BM_CreateProfiles"
    if run in runs:
        small, large = counter(run, "small_ms"), counter(run, "large_ms")
        growth = large / small
        row("growth: create 20,000 vs 2,000 in the list", f"{large:.1f} ms", f"{small:.1f} ms", f"{growth:.2f}x",
            "<= 11x", growth <= 11)
    run = "BM_PeakMemory/20000"
    if run in runs:
        per_profile = counter(run, "bytes_per_profile")
        row("peak resident size, load 20,000 profiles", f"{counter(run, 'peak_kib'):.0f} KiB",
            f"{counter(run, 'one_profile_kib'):.0f} KiB (1 profile)", f"{per_profile:.1f} B/profile",
            "<= 80 B/profile", per_profile <= 80)
    for cores in ("", " (2 cores)"):
        run = "BM_StartUp" + cores
        if run in runs:
            ratio = counter(run, "ratio")
            row("start-up: exec to banner" + cores, f"{counter(run, 'ms'):.2f} ms",
                f"{counter(run, 'baseline_ms'):.2f} ms", f"{ratio:.2f}x", "<= 2x", ratio <= 2)
    # The shipped programs, as the release artefacts hold them.
    for shipped in (" (the .deb's program)", " (the .tar.gz's program)"):
        run = "BM_StartUp" + shipped
        if run in runs:
            ratio = counter(run, "ratio")
            row("start-up: exec to banner" + shipped, f"{counter(run, 'ms'):.2f} ms",
                f"{counter(run, 'baseline_ms'):.2f} ms", f"{ratio:.2f}x", "<= 1.5x", ratio <= 1.5)
    # Each key's bytes against the fewest that could paint the same change (the bound),
    # the target; what curses sends for it is shown beside, with the bound's own ratio to
    # it, without a target of its own: a painter that writes every changed character
    # sends the bound at best, whatever curses sends.
    keys = (
        ("list_first_draw", "first drawing of the list", True),
        ("list_down", "Down in the list", True),
        ("list_down_scrolling", "Down in the list, scrolling", True),
        ("editor_open", "Enter: open the editor", False),
        ("editor_down", "Down in the editor", False),
        ("editor_value_change", "value change in the editor", True),
        ("editor_panel_switch", "panel switch (Tab)", True),
    )
    for terminal in ("xterm", "linux"):
        for run, data in ((f"BM_TerminalBytesSample/{terminal}", "sample file"),
                          (f"BM_TerminalBytesAllKeys/{terminal}", "every key set")):
            if run not in runs:
                continue
            mismatched = counter(run, "mismatched_cells")
            if mismatched:
                row(f"terminal {terminal} ({data}): curses' screens differ", f"{mismatched:.0f} cells", "", "",
                    "0 cells", False)
            for key, label, targeted in keys:
                value, bound, curses = counter(run, key), counter(run, key + "_bound"), counter(run, key + "_curses")
                row(f"terminal {terminal}: {label} ({data})", f"{value:.0f} B",
                    f"bound {bound:.0f} B; curses {curses:.0f} B (bound {bound / curses:.2f}x)",
                    f"{value / bound:.2f}x; {value / curses:.2f}x curses", "<= 1.05x" if targeted else "",
                    value <= 1.05 * bound if targeted else None)

    # The DOS program in DOSBox (an emulated 386 at fixed cycles, in emulated time): load
    # and save against their targets, beside the file's bytes moved once (the bound) and
    # a line copy through the DOS build's own text files (what the backup alone costs).
    # The targets are for 8,000 cycles; at DOSBox's default 3,000 the same instructions
    # take 8/3 of the time, and so may the targets.
    dos_targets = {"Load": 120, "Save": 45}
    for speed, suffix, scale in (("", "", 1), (" at 3,000 cycles", "AtDefaultSpeed", 8 / 3)):
        for operation, label in (("Load", "load"), ("Save", "save")):
            run = f"BM_Dos{operation}{suffix}"
            if run not in runs:
                continue
            ms, bound, line = counter(run, "ms"), counter(run, "bound_ms"), counter(run, "line_copy_ms")
            target = dos_targets[operation] * scale
            row(f"DOS: {label} {counter(run, 'profiles'):.0f} profiles{speed}", f"{ms:.1f} ms",
                f"bytes moved once {bound:.1f} ms; line copy {line:.1f} ms", f"{ms / bound:.1f}x the bound",
                f"<= {target:.0f} ms", ms <= target)
        run = f"BM_DosLoadOtherEditors{suffix}"
        if run in runs:
            ms, baseline = counter(run, "ms"), counter(run, "baseline_ms")
            ratio = ms / baseline
            row(f"DOS: load {counter(run, 'profiles'):.0f} profiles from other editors{speed}", f"{ms:.1f} ms",
                f"as the editor writes them {baseline:.1f} ms", f"{ratio:.2f}x", "<= 1.5x", ratio <= 1.5)
    run = "BM_DosMemory"
    if run in runs:
        size, limit = counter(run, "com_bytes"), counter(run, "com_limit_bytes")
        row("DOS: size of PELNOCFG.COM", f"{size:,.0f} B", f"{limit:,.0f} B (a .COM's most)", f"{size / limit:.2f}x",
            "", None)
        heap, free = counter(run, "heap_bytes"), counter(run, "heap_free_bytes")
        row("DOS: heap free after loading 500 profiles", f"{free:,.0f} B",
            f"{heap:,.0f} B heap; largest block {counter(run, 'heap_largest_bytes'):,.0f} B", f"{free / heap:.2f}x",
            "", None)
        given, dos_free = counter(run, "conventional_bytes"), counter(run, "dos_free_bytes")
        row("DOS: conventional memory beside the program", f"{dos_free:,.0f} B",
            f"{given:,.0f} B free at start; program {counter(run, 'program_bytes'):,.0f} B", f"{dos_free / given:.2f}x",
            "", None)

    headers = ("benchmark", "absolute", "baseline", "ratio", "target", "result")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(headers))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print(f"\n{failures} target(s) missed" if failures else "\nall targets met")


if __name__ == "__main__":
    main()
