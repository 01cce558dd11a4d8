#!/usr/bin/env bash
# Builds the benchmarks (the optimised "bench" preset) and runs them all, then prints one
# table: each benchmark's time or bytes, its baseline from the same run, the ratio and
# the target. The start-up runs a second time on two cores (taskset -c 0,1). Files go to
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
for benchmark in growth terminal files; do  # the disk last: it leaves the system busy
    echo "== $benchmark" >&2
    "build/bench/bench/pelnocfg_bench_$benchmark" --benchmark_format=json --benchmark_out="$out/$benchmark.json" \
        --benchmark_out_format=json >/dev/null
done
# Start-up once more on two cores, where the program and the harness share them.
echo "== start-up on 2 cores" >&2
taskset -c 0,1 build/bench/bench/pelnocfg_bench_terminal --benchmark_filter=StartUp --benchmark_format=json \
    --benchmark_out="$out/startup_2cores.json" --benchmark_out_format=json >/dev/null
python3 bench/table.py "$out"/files.json "$out"/growth.json "$out"/terminal.json "2cores=$out/startup_2cores.json" \
    ${tables[@]+"${tables[@]}"}
