#!/usr/bin/env bash
# Builds the benchmarks (the optimised "bench" preset) and runs them all, then prints one
# table: each benchmark's time or bytes, its baseline from the same run, the ratio and
# the target. Files go to $PELNOCFG_BENCH_DISK (default $TMPDIR or /var/tmp) and
# $PELNOCFG_BENCH_RAM (default /dev/shm). Needs libbenchmark-dev and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for benchmark in growth terminal files; do  # the disk last: it leaves the system busy
    echo "== $benchmark" >&2
    "build/bench/bench/pelnocfg_bench_$benchmark" --benchmark_format=json --benchmark_out="$out/$benchmark.json" \
        --benchmark_out_format=json >/dev/null
done
python3 bench/table.py "$out"/files.json "$out"/growth.json "$out"/terminal.json
