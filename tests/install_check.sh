#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there. With a third
# argument "runtime-linked-in", the installed program must load no shared library but
# libc (and its loader) and the terminfo library.
set -euo pipefail
cmake="$1"
build="$2"
runtime="${3:-}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/pelnocfg" || { echo "bin/pelnocfg missing"; exit 1; }
if [ "$runtime" = runtime-linked-in ]; then
    needed="$(readelf -d "$prefix/bin/pelnocfg" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
    test -n "$needed" || { echo "no NEEDED entries read from bin/pelnocfg"; exit 1; }
    for library in $needed; do
        case "$library" in
            libc.so.* | ld-linux*.so.* | libtinfo.so.* | libtinfow.so.*) ;;
            *) echo "bin/pelnocfg needs $library at run time"; exit 1 ;;
        esac
    done
fi
if [ -f "$build/dos/PELNOCFG.COM" ]; then
    cmp -s "$build/dos/PELNOCFG.COM" "$prefix/bin/PELNOCFG.COM" || { echo "bin/PELNOCFG.COM missing"; exit 1; }
fi
page="$prefix/share/man/man1/pelnocfg.1"
test -f "$page" || { echo "share/man/man1/pelnocfg.1 missing"; exit 1; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
head -1 "$page" | grep -qF "\"pelnocfg $version\"" || { echo "the manual page does not name version $version"; exit 1; }
if command -v groff >/dev/null 2>&1; then
    warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
    [ -z "$warnings" ] || { echo "groff warns about the manual page: $warnings"; exit 1; }
    text="$(groff -man -Tutf8 -P-cbou "$page" 2>&1)"
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "FILE FORMAT" FILES ENVIRONMENT KEYS "KEY CAPTURE" \
        "EXIT STATUS" SIGNALS EXAMPLES "SEE ALSO"; do
        grep -q "$heading" <<<"$text" || { echo "the manual page has no $heading"; exit 1; }
    done
fi
echo "installed and checked"
