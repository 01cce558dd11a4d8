#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time on a copy of its seed corpus
# (fuzz/corpus/<name>). Fails on the first finding. FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The reader target writes files on every run: keep them in memory where possible.
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in build/fuzz/fuzz/*_fuzz; do
    name="$(basename "$target" _fuzz)"
    mkdir -p "$work/$name"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -r "fuzz/corpus/$name/." "$work/$name/"
    fi
    # The reader takes its file in 16 KB blocks: its inputs must be able to cross one.
    limits=()
    if [ "$name" = reader ]; then
        limits=(-max_len=40000)
    fi
    echo "== fuzz $name for ${seconds}s"
    (cd "$work" && "$OLDPWD/$target" -max_total_time="$seconds" -print_final_stats=1 "${limits[@]}" \
        -artifact_prefix="$work/$name-" "$work/$name" 2>&1) | grep -E '^stat::number_of_executed_units|^==|ERROR|SUMMARY|Done' || true
    if ls "$work/$name"-* >/dev/null 2>&1; then
        echo "fuzz $name found a failing input:"
        for artifact in "$work/$name"-*; do od -A x -t x1z "$artifact" | head -20; done
        exit 1
    fi
done
