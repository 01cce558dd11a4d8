#!/usr/bin/env bash
# The release artefacts in DIR (scripts/release.sh DIR) as their users meet them: the
# .deb installed with dpkg, run from /usr/bin and removed without a trace; the Windows
# zip's program under wine; the DOS zip's program in DOSBox from a FAT image.
# Installs and removes the package pelnocfg on this machine: run it as root, where no
# other pelnocfg package is installed.
#   tests/release/check_artefacts.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(cd "${1:?usage: check_artefacts.sh DIR}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/build/linux/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "release check: $*" >&2
    exit 1
}

echo "== release check: SHA256SUMS"
(cd "$dir" && sha256sum --quiet -c SHA256SUMS)

echo "== release check: dpkg -i, pelnocfg --version, dpkg -r"
# One install at a time on this machine.
exec 9>/tmp/pelnocfg-release-dpkg.lock
flock 9
if dpkg-query -W -f='${Status}' pelnocfg 2>/dev/null | grep -q "install ok installed"; then
    fail "a pelnocfg package is installed already; it is left alone"
fi
dpkg -i "$dir/pelnocfg_${version}_amd64.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
dpkg -L pelnocfg | sort >"$work/files"
grep -qx /usr/bin/pelnocfg "$work/files" || fail "the package has no /usr/bin/pelnocfg"
(cd "$work" && env -u TERM /usr/bin/pelnocfg --version </dev/null >"$work/version" 2>&1) ||
    fail "/usr/bin/pelnocfg --version failed: $(cat "$work/version")"
grep -qx "pelnocfg $version" "$work/version" || fail "pelnocfg --version says: $(cat "$work/version")"
dpkg -r pelnocfg >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
left=""
while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then left="$left $path"; fi
    # The package's own folders go with it; the system's (/usr, /usr/bin ...) stay.
    case "$path" in /usr/share/doc/pelnocfg) [ ! -e "$path" ] || left="$left $path" ;; esac
done <"$work/files"
[ -z "$left" ] || fail "dpkg -r left behind:$left"
dpkg-query -W -f='${Status}' pelnocfg 2>/dev/null | grep -q "installed" && fail "dpkg still lists pelnocfg"
flock -u 9

echo "== release check: the Windows zip under wine"
mkdir -p "$work/win"
(cd "$work/win" && unzip -q "$dir/pelnocfg-$version-win64.zip")
[ "$(cd "$work/win" && ls)" = "$(printf 'README.txt\npelnocfg.exe')" ] || fail "the Windows zip holds: $(ls "$work/win")"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
# The server's background services must not hold this script's output open.
mkdir -p "$WINEPREFIX"
wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
(cd "$work/win" && wine pelnocfg.exe --version </dev/null >"$work/wine-out" 2>&1) ||
    fail "pelnocfg.exe --version under wine failed: $(cat "$work/wine-out")"
tr -d '\r' <"$work/wine-out" | grep -qx "pelnocfg $version" ||
    fail "pelnocfg.exe --version says: $(cat "$work/wine-out")"
wineserver -k || true

echo "== release check: the DOS zip in DOSBox, from a FAT image"
python3 "$here/dos_zip_check.py" "$dir/pelnocfg-$version-dos.zip" "$dir/build/dos/GLYPHS.COM"
echo "release artefacts checked"
