#!/usr/bin/env bash
# Builds and runs everything that checks the program: the layout of the sources
# (clang-format), the fuzz targets for a bounded time each (FUZZ_SECONDS, default 60; 0
# skips them), then every test twice: an optimised build with warnings as errors, whose
# compile commands clang-tidy then checks the sources with, and a build with the address
# and undefined-behaviour sanitizers (whose end-to-end tests run the sanitized program).
# The tests run on every processor unless CTEST_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$jobs}"

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

if [ "${FUZZ_SECONDS:-60}" != 0 ]; then
    ./scripts/fuzz.sh
fi
for preset in ci asan; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    if [ "$preset" = ci ]; then
        echo "== tidy"
        # clang-tidy counts the warnings it hid in system headers on stderr; only its
        # findings (on stdout) matter.
        # The sources this build compiles (the other platforms' have builds of their own).
        python3 -c 'import json, sys; print("\0".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))
                    if "/src/" in e["file"]})), end="")' build/ci/compile_commands.json |
            xargs -0 -P "$jobs" -n 4 clang-tidy -p build/ci --quiet 2> >(grep -v "warnings generated" >&2)
    fi
    echo "== $preset tests"
    ctest --preset "$preset"
done
