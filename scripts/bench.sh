#!/usr/bin/env bash
# Builds the benchmarks (the optimised "bench" preset) and runs them all, then prints one
# table: each benchmark's time or bytes, its baseline from the same run, the ratio and
# the target. The start-up runs a second time on two cores (taskset -c 0,1), and once for
# each Linux program of the release artefacts (scripts/release.sh). Files go to
# $PELNOCFG_BENCH_DISK (default $TMPDIR or /var/tmp) and $PELNOCFG_BENCH_RAM (default
# /dev/shm). Needs libbenchmark-dev and python3. The DOS program's rows come from the
# "dos" preset's PELBENCH.COM run in DOSBox (bench/dos_bench.py); without clang++,
# ld.lld or dosbox they are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
tables=()
if command -v clang++ >/dev/null && command -v ld.lld >/dev/null && command -v dosbox >/dev/null; then
    echo "== DOS in DOSBox" >&2
    cmake --preset dos >/dev/null
    cmake --build --preset dos >/dev/null
    python3 bench/dos_bench.py build/dos "$out/dos.json"
    tables+=("$out/dos.json")
else
    echo "== DOS rows left out: clang++, ld.lld and dosbox are needed" >&2
fi

# The Windows program's load and save (the windows-bench preset, mingw-w64) run under
# wine on the same places as the Linux runs (drive Z: is the Linux file system), into
# $out/files_wine.json. Left out, with a message, where mingw-w64 or wine is missing.
wine_files() {
    if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
        echo "== files under wine: skipped, needs mingw-w64 (g++-mingw-w64-x86-64-posix) and wine" >&2
        return 1
    fi
    echo "== files under wine" >&2
    # (Called as a condition, where set -e does not hold: each failure is looked at here.)
    if ! { cmake --preset windows-bench >/dev/null && cmake --build --preset windows-bench >/dev/null; }; then
        echo "== files under wine: the windows-bench build failed" >&2
        return 1
    fi
    local disk ram
    disk=$(realpath "${PELNOCFG_BENCH_DISK:-${TMPDIR:-/var/tmp}}")
    ram=$(realpath "${PELNOCFG_BENCH_RAM:-/dev/shm}")
    PELNOCFG_BENCH_DISK="Z:$disk" PELNOCFG_BENCH_RAM="Z:$ram" build/windows-bench/wine-run.sh \
        build/windows-bench/bench/pelnocfg_bench_files_timing.exe >"$out/files_wine.json" ||
        echo "== files under wine: a run failed (its row says which)" >&2
    [ -s "$out/files_wine.json" ]
}
for benchmark in growth terminal forms files; do  # the disk last: it leaves the system busy
    echo "== $benchmark" >&2
    "build/bench/bench/pelnocfg_bench_$benchmark" --benchmark_format=json --benchmark_out="$out/$benchmark.json" \
        --benchmark_out_format=json >/dev/null
done
# Start-up once more on two cores, where the program and the harness share them.
echo "== start-up on 2 cores" >&2
taskset -c 0,1 build/bench/bench/pelnocfg_bench_terminal --benchmark_filter=StartUp --benchmark_format=json \
    --benchmark_out="$out/startup_2cores.json" --benchmark_out_format=json >/dev/null
# Start-up of the release artefacts' own Linux programs (the .deb's and the .tar.gz's):
# those of $PELNOCFG_BENCH_RELEASE when it names scripts/release.sh's folder, else built.
release=${PELNOCFG_BENCH_RELEASE:-$out/release}
[ -f "$release/SHA256SUMS" ] || ./scripts/release.sh "$release" >/dev/null
mkdir -p "$out/deb" "$out/tar"
dpkg-deb -x "$release"/pelnocfg_*_amd64.deb "$out/deb"
tar -C "$out/tar" --strip-components=1 -xzf "$release"/pelnocfg-*-linux-x86_64.tar.gz
for artefact in deb tar; do
    echo "== start-up of the .$artefact's program" >&2
    program=$out/$artefact/usr/bin/pelnocfg
    [ "$artefact" = deb ] || program=$out/tar/bin/pelnocfg
    PELNOCFG_BENCH_PROGRAM=$program build/bench/bench/pelnocfg_bench_terminal --benchmark_filter=StartUp \
        --benchmark_format=json --benchmark_out="$out/startup_$artefact.json" --benchmark_out_format=json >/dev/null
done
if wine_files; then
    tables+=("wine=$out/files_wine.json")
fi
python3 bench/table.py "$out"/files.json "$out"/growth.json "$out"/terminal.json "$out"/forms.json \
    "2cores=$out/startup_2cores.json" \
    "deb=$out/startup_deb.json" "tar=$out/startup_tar.json" \
    ${tables[@]+"${tables[@]}"}
