#!/usr/bin/env bash
# Builds and runs everything that checks the program: the fuzz targets for a bounded time
# each (FUZZ_SECONDS, default 60; 0 skips them), then every test twice: an optimised
# build with warnings as errors, and a build with the address and undefined-behaviour
# sanitizers (whose end-to-end tests run the sanitized program).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${FUZZ_SECONDS:-60}" != 0 ]; then
    ./scripts/fuzz.sh
fi
for preset in ci asan; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "== $preset tests"
    ctest --preset "$preset"
done
