#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there.
set -euo pipefail
cmake="$1"
build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/pelnocfg" || { echo "bin/pelnocfg missing"; exit 1; }
if [ -f "$build/dos/PELNOCFG.COM" ]; then
    cmp -s "$build/dos/PELNOCFG.COM" "$prefix/bin/PELNOCFG.COM" || { echo "bin/PELNOCFG.COM missing"; exit 1; }
fi
page="$prefix/share/man/man1/pelnocfg.1"
test -f "$page" || { echo "share/man/man1/pelnocfg.1 missing"; exit 1; }
if command -v groff >/dev/null 2>&1; then
    text="$(groff -man -Tutf8 -P-cbou "$page" 2>&1)"
    for heading in NAME SYNOPSIS OPTIONS FILES KEYS "KEY CAPTURE" "EXIT STATUS"; do
        grep -q "$heading" <<<"$text" || { echo "the manual page has no $heading"; exit 1; }
    done
fi
echo "installed and checked"
