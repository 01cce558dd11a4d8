#!/usr/bin/env bash
# Builds the release artefacts of the committed sources and checks them:
#   pelnocfg-VERSION-dos.zip            PELNOCFG.COM, its manual PELNOCFG.TXT, LICENSE.TXT
#   pelnocfg-VERSION-win64.zip          pelnocfg.exe, README.txt, LICENSE.TXT
#   pelnocfg_VERSION_amd64.deb          the Debian package
#   pelnocfg-VERSION-linux-x86_64.tar.gz  the Linux program, statically linked, and its manual
#   SHA256SUMS
# into DIR (default build/release), which is made afresh; its builds go to DIR/build.
# The time in every artefact is SOURCE_DATE_EPOCH, by default the last commit's, so two
# runs on the same commit give the same bytes, in any folder.
#   scripts/release.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
out=${1:-build/release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Only a folder this script made is emptied.
if [ -n "$(ls -A "$out")" ] && [ ! -f "$out/.pelnocfg-release" ]; then
    echo "release: $out is not empty and was not made by this script" >&2
    exit 1
fi
find "$out" -mindepth 1 -delete
mkdir -p "$out/build"
touch "$out/.pelnocfg-release"

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C.UTF-8
umask 022
jobs=${RELEASE_JOBS:-6}
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: warning: the work tree has uncommitted changes; the artefacts hold them" >&2
fi

fail() {
    echo "release: $*" >&2
    exit 1
}

# A program that runs on any x86-64 Linux: statically linked, no dynamic loader asked
# for, no shared library needed, no versioned symbol (a glibc symbol version would tie
# it to that glibc or a later one).
static_program() { # path, what it is
    local kind
    kind=$(file -b "$1")
    case "$kind" in *"static-pie linked"* | *"statically linked"*) ;; *) fail "$2 is not statically linked: $kind" ;; esac
    if readelf -lW "$1" | grep -q "Requesting program interpreter"; then fail "$2 asks for a dynamic loader"; fi
    if readelf -dW "$1" | grep -q "(NEEDED)"; then fail "$2 needs a shared library"; fi
    readelf -VW "$1" | grep -q "No version information found" || fail "$2 has versioned symbols"
}

build() { # name, cmake arguments...
    local name=$1
    shift
    echo "== release: $name build"
    cmake -S "$source_dir" -B "$out/build/$name" -G Ninja -DPELNOCFG_RELEASE=ON -DPELNOCFG_TESTS=OFF \
        -DPELNOCFG_WERROR=ON "$@" >"$out/build/$name.log" 2>&1 || { cat "$out/build/$name.log"; fail "$name: configure failed"; }
    cmake --build "$out/build/$name" -j "$jobs" >>"$out/build/$name.log" 2>&1 ||
        { tail -50 "$out/build/$name.log"; fail "$name: build failed"; }
}

# Files into a zip archive: entries in the order given, each with the artefact's time
# and no owner or permissions (as a FAT file system holds them).
make_zip() { # archive, then pairs of name in the archive and file
    python3 - "$@" <<'EOF'
import os, sys, time, zipfile
archive, pairs = sys.argv[1], sys.argv[2:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(archive, "w") as z:
    for name, path in zip(pairs[0::2], pairs[1::2]):
        info = zipfile.ZipInfo(name, stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 0
        info.external_attr = 0
        with open(path, "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
EOF
}

# A text file as DOS and Windows read it: CR LF line ends, nothing but printable ASCII
# (the same in code page 437), at most 79 columns (TYPE on an 80-column screen wraps a
# line of 80 after its last character).
dos_text() { # source, target
    LC_ALL=C awk '
        length($0) > 79 { printf "line %d is %d columns\n", NR, length($0) > "/dev/stderr"; bad = 1 }
        /[^ -~]/ { printf "line %d has a character outside ASCII\n", NR > "/dev/stderr"; bad = 1 }
        { printf "%s\r\n", $0 }
        END { exit bad }' "$1" >"$2" || fail "$1 does not fit a DOS text file"
}

# The .tar.gz's program is statically linked: it starts about as fast as a bare print and
# runs on any x86-64 Linux, whatever its C library. The .deb's takes the C library and
# terminfo from the system, as Debian wants (lintian refuses an embedded ncurses and a
# program with no libc), and holds the C++ runtime, whose loading would cost it more
# than the rest of its start-up.
build linux -DCMAKE_BUILD_TYPE=Release -DPELNOCFG_WITH_DOS=OFF -DPELNOCFG_STATIC_LIBC=ON
build deb -DCMAKE_BUILD_TYPE=Release -DPELNOCFG_WITH_DOS=OFF -DPELNOCFG_STATIC_TERMINFO=OFF
build windows -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DPELNOCFG_WITH_DOS=OFF
build dos -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/dos-toolchain.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/linux/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the Linux build"
stage="$out/build/stage"
mkdir -p "$stage"

echo "== release: the manual page"
# As plain text (groff's ASCII output without its overstriking): no warning, and the
# version named.
groff -man -Tascii -P-cbou -ww "$out/build/linux/pelnocfg.1" >"$stage/manual.txt" 2>"$stage/groff.log"
[ ! -s "$stage/groff.log" ] || { cat "$stage/groff.log"; fail "groff warns about the manual page"; }
grep -q "pelnocfg $version" "$stage/manual.txt" || fail "the manual does not name version $version"

dos_text "$source_dir/LICENSE" "$stage/LICENSE.TXT"

echo "== release: pelnocfg-$version-dos.zip"
dos_text "$source_dir/packaging/dos/PELNOCFG.TXT" "$stage/PELNOCFG.TXT"
make_zip "$out/pelnocfg-$version-dos.zip" PELNOCFG.COM "$out/build/dos/PELNOCFG.COM" PELNOCFG.TXT "$stage/PELNOCFG.TXT" \
    LICENSE.TXT "$stage/LICENSE.TXT"

echo "== release: pelnocfg-$version-win64.zip"
exe="$out/build/windows/pelnocfg.exe"
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
for wanted in "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" "FileDescription" \
    "RT_MANIFEST" "level=\"\"asInvoker\"\"" "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"; do
    grep -qF "$wanted" <<<"$resources" || fail "pelnocfg.exe's resources have no $wanted"
done
x86_64-w64-mingw32-objdump -t "$exe" | grep -q "no symbols" || fail "pelnocfg.exe is not stripped"
dos_text "$source_dir/packaging/windows/README.txt" "$stage/README.txt"
make_zip "$out/pelnocfg-$version-win64.zip" README.txt "$stage/README.txt" LICENSE.TXT "$stage/LICENSE.TXT" \
    pelnocfg.exe "$exe"

echo "== release: pelnocfg_${version}_amd64.deb"
(cd "$out/build/deb" && cpack -G DEB >>"$out/build/deb.log" 2>&1) || { tail -30 "$out/build/deb.log"; fail "cpack failed"; }
deb="$out/pelnocfg_${version}_amd64.deb"
mv "$out/build/deb/pelnocfg_${version}_amd64.deb" "$deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -x "$deb" "$stage/deb"
needed=$(readelf -d "$stage/deb/usr/bin/pelnocfg" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in $needed; do
    case "$library" in libc.so.* | ld-linux* | libtinfo.so.*) ;; *) fail "the .deb's program needs $library" ;; esac
done
echo "== release: lintian"
lintian --fail-on error,warning "$deb" 2> >(grep -v "running with root privileges" >&2) ||
    fail "lintian finds errors or warnings in the package"

echo "== release: pelnocfg-$version-linux-x86_64.tar.gz"
top="pelnocfg-$version"
cmake --install "$out/build/linux" --prefix "$stage/tar/$top" --strip >/dev/null
install -m 644 "$source_dir/LICENSE" "$stage/tar/$top/share/doc/pelnocfg/LICENSE"
static_program "$stage/tar/$top/bin/pelnocfg" "the .tar.gz's program"
# Only the files, no entries for the folders: extracted into /usr/local, the archive
# makes the folders that are missing and leaves the times and modes of those there.
(cd "$stage/tar" && find "$top" -type f | LC_ALL=C sort >"$stage/tar-files")
tar -C "$stage/tar" --no-recursion --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u+rwX,go+rX,go-w --format=gnu -T "$stage/tar-files" -cf - | gzip -9n >"$out/pelnocfg-$version-linux-x86_64.tar.gz"

(cd "$out" && sha256sum pelnocfg-"$version"-dos.zip pelnocfg-"$version"-win64.zip pelnocfg_"$version"_amd64.deb \
    pelnocfg-"$version"-linux-x86_64.tar.gz >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
echo "== release: in $out"
(cd "$out" && ls -l pelnocfg* SHA256SUMS)
