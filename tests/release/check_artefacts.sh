#!/usr/bin/env bash
# The release artefacts in DIR (scripts/release.sh DIR) as their users meet them: the
# .deb's and the .tar.gz's contents and their program, run from them; the Windows zip's
# program under wine; the DOS zip's program in DOSBox from a FAT image; all of it
# without root. Under CI=true (as root), also in fresh minimal Debian roots, made once with debootstrap
# and kept in $PELNOCFG_ROOTS (default /var/tmp/pelnocfg-roots): the .deb installed with
# dpkg in one of this machine's release, run in a terminal and removed without a trace;
# the .tar.gz extracted into /usr/local of one of the previous release (an older glibc),
# run there and removed as the README says. Nothing is installed on this machine, and
# what is installed on it does not matter.
#   tests/release/check_artefacts.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
dir=$(cd "${1:?usage: check_artefacts.sh DIR}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/build/linux/CMakeCache.txt")
work=$(mktemp -d)
fail() {
    echo "release check: $*" >&2
    exit 1
}
deb="$dir/pelnocfg_${version}_amd64.deb"
tarball="$dir/pelnocfg-$version-linux-x86_64.tar.gz"

echo "== release check: SHA256SUMS"
(cd "$dir" && sha256sum --quiet -c SHA256SUMS)

# The program answers --version with its version first and its licence, without a
# terminal.
check_version() { # program, what it is, and a command that runs it (default: the path)
    local output
    output=$(cd "$work" && env -u TERM "${@:3}" "$1" --version </dev/null 2>&1) || fail "$2 --version failed: $output"
    [ "$(head -1 <<<"$output")" = "pelnocfg $version" ] || fail "$2 --version says: $output"
    grep -qx "License: MIT <https://opensource.org/licenses/MIT>" <<<"$output" || fail "$2 names no licence: $output"
}

echo "== release check: the .deb's contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$work/deb-entries"
for wanted in ./usr/bin/pelnocfg ./usr/share/man/man1/pelnocfg.1.gz ./usr/share/doc/pelnocfg/copyright \
    ./usr/share/doc/pelnocfg/changelog.gz; do
    grep -qx "$wanted" "$work/deb-entries" || fail "the .deb has no $wanted"
done
[ "$(dpkg-deb -f "$deb" Package Version Architecture)" = "$(printf 'Package: pelnocfg\nVersion: %s\nArchitecture: amd64' "$version")" ] ||
    fail "the .deb's control fields: $(dpkg-deb -I "$deb")"
dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "the .deb does not depend on libc6: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -x "$deb" "$work/deb"
grep -q "^License: Expat" "$work/deb/usr/share/doc/pelnocfg/copyright" || fail "the .deb's copyright names no Expat licence"
check_version "$work/deb/usr/bin/pelnocfg" "the .deb's program"

echo "== release check: the .tar.gz's contents, and the README's list of them"
# Only files: an entry for a folder would set the times and modes of /usr/local/bin
# and the like when extracted there.
tar -tvzf "$tarball" | awk '$1 !~ /^-/ {print}' >"$work/not-files"
[ ! -s "$work/not-files" ] || fail "the .tar.gz holds more than files: $(cat "$work/not-files")"
tar -tzf "$tarball" | sed "s|^pelnocfg-$version/|/usr/local/|" | sort >"$work/tar-files"
grep -qx /usr/local/share/doc/pelnocfg/LICENSE "$work/tar-files" || fail "the .tar.gz has no LICENSE"
# The README's command that removes it names each of its files.
# (The words after "rm" up to the end of that command.)
sed -n '/^ *sudo rm .*\/usr\/local\/bin\/pelnocfg/,/^ *$/p' "$source_dir/README.md" | tr ' \\' '\n\n' |
    awk '/^rm$/ { on = 1; next } /^(&&|;|\|\|)$/ { on = 0 } on && /^\/usr\/local\// { print }' | sort >"$work/readme-files"
[ -s "$work/readme-files" ] || fail "README.md has no command that removes the .tar.gz's files"
diff "$work/tar-files" "$work/readme-files" >"$work/tar-diff" ||
    fail "README.md's list of the .tar.gz's files (>) is not the archive's (<): $(cat "$work/tar-diff")"
mkdir -p "$work/tar"
tar -C "$work/tar" --strip-components=1 -xzf "$tarball"
check_version "$work/tar/bin/pelnocfg" "the .tar.gz's program"

# ---- In fresh Debian roots, as root ----
# A minimal root of a Debian release, made once with debootstrap from the mirror apt
# uses and kept in $PELNOCFG_ROOTS/SUITE; its /proc and /dev are mounted while a check
# runs in it.
roots=${PELNOCFG_ROOTS:-/var/tmp/pelnocfg-roots}
mounted=()
unmount_roots() {
    for root in ${mounted[@]+"${mounted[@]}"}; do
        umount -l "$root/dev" 2>/dev/null || true
        umount "$root/proc" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap unmount_roots EXIT
debian_root() { # suite; sets root
    root="$roots/$1"
    if [ ! -x "$root/usr/bin/dpkg" ]; then
        local mirror
        mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
        [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
        rm -rf "$root"
        mkdir -p "$roots"
        debootstrap --variant=minbase "$1" "$root" "${mirror:-http://deb.debian.org/debian}" >"$work/debootstrap.log" 2>&1 ||
            { tail -20 "$work/debootstrap.log"; fail "debootstrap of $1 failed"; }
    fi
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mounted+=("$root")
    rm -rf "$root/tmp/pelnocfg-check"
    mkdir -p "$root/tmp/pelnocfg-check"
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin "$@"; }
# The program in a terminal (script's pseudo-terminal), with the root's own terminfo and
# locale: the banner, Enter, the list in UTF-8 box lines, Escape, Save, the last key.
run_in_root() { # program, what it is
    cp "$source_dir/examples/pelno.ini" "$root/tmp/pelnocfg-check/pelno.ini"
    (sleep 1; printf '\r'; sleep 1; printf '\033'; sleep 0.5; printf '\r'; sleep 0.5; printf 'x'; sleep 0.5) |
        timeout 20 chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin TERM=xterm LANG=C.UTF-8 \
            script -qfec "cd /tmp/pelnocfg-check && $1" /dev/null >"$work/session" 2>&1 ||
        fail "$2 in a terminal failed: $(tail -c 500 "$work/session")"
    grep -q "┌" "$work/session" || fail "$2 drew no UTF-8 frame: $(tail -c 500 "$work/session")"
    grep -q "Saving configuration...OK!" "$work/session" || fail "$2 did not save: $(tail -c 500 "$work/session")"
    [ ! -e "$root/tmp/pelnocfg-check/pelnocfg.tmp" ] || fail "$2 left its backup behind"
}

if [ "${CI:-}" != true ]; then
    echo "== release check: in fresh Debian roots: skipped (CI=true runs them, as root, with debootstrap)"
elif [ "$(id -u)" != 0 ] || ! command -v debootstrap >/dev/null; then
    fail "the checks in fresh Debian roots need root and debootstrap"
else
    # One check at a time in the roots.
    mkdir -p "$roots"
    exec 9>"$roots/.lock"
    flock 9

    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "== release check: in a fresh Debian ($suite) root: dpkg -i, run, dpkg -r"
    debian_root "$suite"
    cp "$deb" "$root/tmp/pelnocfg-check/"
    # What a check that stopped half-way left installed goes first.
    in_root dpkg -r pelnocfg >/dev/null 2>&1 || true
    in_root dpkg -i "/tmp/pelnocfg-check/$(basename "$deb")" >"$work/dpkg.log" 2>&1 ||
        { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
    in_root dpkg -L pelnocfg | sort >"$work/files"
    grep -qx /usr/bin/pelnocfg "$work/files" || fail "the package has no /usr/bin/pelnocfg"
    check_version /usr/bin/pelnocfg "the installed .deb's program" chroot "$root" /usr/bin/env -i
    run_in_root /usr/bin/pelnocfg "the installed .deb's program"
    in_root dpkg -r pelnocfg >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
    left=""
    while read -r path; do
        if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then left="$left $path"; fi
        # The package's own folders go with it; the system's (/usr, /usr/bin ...) stay.
        case "$path" in /usr/share/doc/pelnocfg) [ ! -e "$root$path" ] || left="$left $path" ;; esac
    done <"$work/files"
    [ -z "$left" ] || fail "dpkg -r left behind:$left"
    ! in_root dpkg-query -W -f='${Status}' pelnocfg 2>/dev/null | grep -q "installed" || fail "dpkg still lists pelnocfg"

    # The .tar.gz on the previous release, whose C library is older than the one it was
    # built with: extracted into /usr/local, run and removed as the README says.
    echo "== release check: in a fresh Debian 11 (bullseye) root: the .tar.gz in /usr/local"
    debian_root bullseye
    glibc=$(in_root ldd --version | head -1)
    case "$glibc" in *" 2.3"[0-5] | *" 2."[12][0-9]) ;; *) fail "the old root's C library is not older: $glibc" ;; esac
    cp "$tarball" "$root/tmp/pelnocfg-check/"
    mapfile -t readme_files <"$work/readme-files"
    in_root rm -f "${readme_files[@]}"
    # A new file makes the folder's time now; an entry of the archive for the folder
    # would set it to the archive's time, and its mode to the archive's.
    before=$(stat -c %Y "$root/usr/local/bin")
    mode=$(stat -c %a "$root/usr/local/bin")
    chmod 775 "$root/usr/local/bin"
    in_root tar -C /usr/local --strip-components=1 -xzf "/tmp/pelnocfg-check/$(basename "$tarball")"
    if [ "$(stat -c %Y "$root/usr/local/bin")" -lt "$before" ] || [ "$(stat -c %a "$root/usr/local/bin")" != 775 ]; then
        fail "extracting the .tar.gz set the time or mode of /usr/local/bin"
    fi
    chmod "$mode" "$root/usr/local/bin"
    check_version /usr/local/bin/pelnocfg "the .tar.gz's program ($glibc)" chroot "$root" /usr/bin/env -i
    run_in_root /usr/local/bin/pelnocfg "the .tar.gz's program ($glibc)"
    in_root rm "${readme_files[@]}"
    in_root rmdir /usr/local/share/doc/pelnocfg
    left=$(cd "$root/usr/local" && find . -name "pelnocfg*")
    [ -z "$left" ] || fail "the README's removal left behind: $left"
    rm -rf "$root/tmp/pelnocfg-check"
    flock -u 9
fi

echo "== release check: the Windows zip under wine"
mkdir -p "$work/win"
(cd "$work/win" && unzip -q "$dir/pelnocfg-$version-win64.zip")
[ "$(cd "$work/win" && LC_ALL=C ls)" = "$(printf 'LICENSE.TXT\nREADME.txt\npelnocfg.exe')" ] || fail "the Windows zip holds: $(ls "$work/win")"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
# The server's background services must not hold this script's output open.
mkdir -p "$WINEPREFIX"
wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
(cd "$work/win" && wine pelnocfg.exe --version </dev/null >"$work/wine-out" 2>&1) ||
    fail "pelnocfg.exe --version under wine failed: $(cat "$work/wine-out")"
[ "$(tr -d '\r' <"$work/wine-out" | head -1)" = "pelnocfg $version" ] ||
    fail "pelnocfg.exe --version says: $(cat "$work/wine-out")"
wineserver -k || true

echo "== release check: the DOS zip in DOSBox, from a FAT image"
python3 "$here/dos_zip_check.py" "$dir/pelnocfg-$version-dos.zip" "$dir/build/dos/GLYPHS.COM"
echo "release artefacts checked"
