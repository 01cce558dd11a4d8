#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build with warnings as errors, and a
# build with the address and undefined-behaviour sanitizers (its end-to-end tests run
# the sanitized program).
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in ci asan; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "== $preset tests"
    ctest --preset "$preset"
done
