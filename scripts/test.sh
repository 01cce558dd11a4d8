#!/usr/bin/env bash
# Builds and runs everything that checks the program: the layout of the sources
# (clang-format), the fuzz targets for a bounded time each (FUZZ_SECONDS, default 60; 0
# skips them), then every test twice: an optimised build with warnings as errors, whose
# compile commands (and those of the DOS program built beside it) clang-tidy then checks
# the sources with, and a build with the address and undefined-behaviour sanitizers
# (whose end-to-end tests run the sanitized program). Then the Windows build (mingw-w64),
# its sources through clang-tidy, its unit tests and its end-to-end tests under wine;
# without mingw or wine that part is skipped, except in CI (CI=true), where it must run. Last, the release artefacts (scripts/release.sh), built twice and compared byte for
# byte, then looked at and run as their users would (tests/release/; under CI=true also
# installed and removed in fresh Debian roots, never on this machine). The tests run on
# every processor unless CTEST_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$jobs}"

# clang-tidy over the program's sources as the build in $1 compiles them (its
# compile_commands.json), with the further arguments given. clang-tidy counts the
# warnings it hid in system headers on stderr; only its findings (on stdout) matter.
tidy() {
    local build=$1
    shift
    python3 -c 'import json, os, sys; src = os.path.join(os.getcwd(), "src", "")
print("\0".join(sorted({e["file"] for e in json.load(open(sys.argv[1])) if e["file"].startswith(src)})), end="")' \
        "$build/compile_commands.json" |
        xargs -0 -P "$jobs" -n 4 clang-tidy -p "$build" --quiet "$@" 2> >(grep -v "warnings generated" >&2)
}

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
        echo "== tidy (Linux)"
        tidy build/ci
        if [ -f build/ci/dos/compile_commands.json ]; then
            echo "== tidy (DOS)"
            # clang in 16-bit mode, as the program is built: clang-tidy reads it as it is.
            tidy build/ci/dos
        fi
    fi
    echo "== $preset tests"
    ctest --preset "$preset"
done

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
    if [ "${CI:-}" = true ]; then
        echo "the Windows build needs mingw-w64 and wine" >&2
        exit 1
    fi
    echo "== windows: skipped (no mingw-w64 or no wine)"
    exit 0
fi
echo "== windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows
echo "== tidy (Windows)"
# clang reads mingw-w64's C and C++ library headers with the target named, from the
# places the cross compiler searches; gcc's own headers there (its intrinsics) are
# gcc's alone, and clang has its own.
mingw_headers=()
while read -r dir; do
    case "$dir" in
        */lib/gcc/*/include | */lib/gcc/*/include-fixed) ;;
        *) mingw_headers+=("--extra-arg=-isystem$dir") ;;
    esac
done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v - </dev/null 2>&1 |
         sed -n '/^#include <...> search starts here:/,/^End of search list./{/^ /s/^ //p}')
tidy build/windows --extra-arg=--target=x86_64-w64-mingw32 "${mingw_headers[@]}"
echo "== windows tests (under wine)"
# One at a time: every test process under wine shares one wineserver, whose lock names
# are a file's volume and index; a test's file deleted while its process still holds a
# lock lets another test's new file, given the freed index, find that lock held.
# A test that fails runs once more: now and then wine ends a program before it starts
# (status 1 within a few milliseconds and no output at all, a different test each time,
# about once in a thousand starts); a test that fails for its own reasons fails twice.
ctest --preset windows --parallel 1 --repeat until-pass:2
echo "== windows end-to-end tests (under wine, in tmux)"
cmake --preset windows-e2e >/dev/null
cmake --build --preset windows-e2e
ctest --preset windows-e2e --repeat until-pass:2

echo "== release artefacts, built twice: the same bytes"
./scripts/release.sh build/release
./scripts/release.sh build/release-again >/dev/null
for artefact in $(cd build/release && ls pelnocfg* SHA256SUMS); do
    cmp "build/release/$artefact" "build/release-again/$artefact"
done
echo "== release artefacts as their users meet them"
tests/release/check_artefacts.sh build/release
