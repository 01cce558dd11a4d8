#!/usr/bin/env bash
# Builds the release artefacts of the committed sources and checks them:
#   pelnocfg-VERSION-dos.zip            PELNOCFG.COM and its manual PELNOCFG.TXT
#   pelnocfg-VERSION-win64.zip          pelnocfg.exe and README.txt
#   pelnocfg_VERSION_amd64.deb          the Debian package
#   pelnocfg-VERSION-linux-x86_64.tar.gz  the Linux program that needs only libc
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
# (the same in code page 437), at most 80 columns.
dos_text() { # source, target
    LC_ALL=C awk '
        length($0) > 80 { printf "line %d is %d columns\n", NR, length($0) > "/dev/stderr"; bad = 1 }
        /[^ -~]/ { printf "line %d has a character outside ASCII\n", NR > "/dev/stderr"; bad = 1 }
        { printf "%s\r\n", $0 }
        END { exit bad }' "$1" >"$2" || fail "$1 does not fit a DOS text file"
}

build linux -DCMAKE_BUILD_TYPE=Release -DPELNOCFG_WITH_DOS=OFF
build deb -DCMAKE_BUILD_TYPE=Release -DPELNOCFG_WITH_DOS=OFF -DPELNOCFG_STATIC_RUNTIME=OFF
build windows -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DPELNOCFG_WITH_DOS=OFF
build dos -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/dos-toolchain.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/linux/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the Linux build"
stage="$out/build/stage"
mkdir -p "$stage"

echo "== release: the manual as plain text"
# groff's ASCII output without its overstriking, 78 columns wide.
groff -man -Tascii -P-cbou -ww "$out/build/linux/pelnocfg.1" >"$stage/manual.txt" 2>"$stage/groff.log"
[ ! -s "$stage/groff.log" ] || { cat "$stage/groff.log"; fail "groff warns about the manual page"; }
grep -q "pelnocfg $version" "$stage/manual.txt" || fail "the manual does not name version $version"

echo "== release: pelnocfg-$version-dos.zip"
dos_text "$stage/manual.txt" "$stage/PELNOCFG.TXT"
make_zip "$out/pelnocfg-$version-dos.zip" PELNOCFG.COM "$out/build/dos/PELNOCFG.COM" PELNOCFG.TXT "$stage/PELNOCFG.TXT"

echo "== release: pelnocfg-$version-win64.zip"
exe="$out/build/windows/pelnocfg.exe"
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
for wanted in "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" "FileDescription" \
    "RT_MANIFEST" "level=\"\"asInvoker\"\"" "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"; do
    grep -qF "$wanted" <<<"$resources" || fail "pelnocfg.exe's resources have no $wanted"
done
x86_64-w64-mingw32-objdump -t "$exe" | grep -q "no symbols" || fail "pelnocfg.exe is not stripped"
cat "$source_dir/packaging/windows/README.txt" "$stage/manual.txt" >"$stage/readme.txt"
dos_text "$stage/readme.txt" "$stage/README.txt"
make_zip "$out/pelnocfg-$version-win64.zip" README.txt "$stage/README.txt" pelnocfg.exe "$exe"

echo "== release: pelnocfg_${version}_amd64.deb"
(cd "$out/build/deb" && cpack -G DEB >>"$out/build/deb.log" 2>&1) || { tail -30 "$out/build/deb.log"; fail "cpack failed"; }
deb="$out/pelnocfg_${version}_amd64.deb"
mv "$out/build/deb/pelnocfg_${version}_amd64.deb" "$deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
echo "== release: lintian"
lintian --fail-on error,warning "$deb" 2> >(grep -v "running with root privileges" >&2) ||
    fail "lintian finds errors or warnings in the package"

echo "== release: pelnocfg-$version-linux-x86_64.tar.gz"
top="pelnocfg-$version"
cmake --install "$out/build/linux" --prefix "$stage/tar/$top" --strip >/dev/null
needed=$(readelf -d "$stage/tar/$top/bin/pelnocfg" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in $needed; do
    case "$library" in libc.so.* | ld-linux*) ;; *) fail "the Linux program needs $library" ;; esac
done
tar -C "$stage/tar" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u+rwX,go+rX,go-w --format=gnu -cf - "$top" | gzip -9n >"$out/pelnocfg-$version-linux-x86_64.tar.gz"

(cd "$out" && sha256sum pelnocfg-"$version"-dos.zip pelnocfg-"$version"-win64.zip pelnocfg_"$version"_amd64.deb \
    pelnocfg-"$version"-linux-x86_64.tar.gz >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
echo "== release: in $out"
(cd "$out" && ls -l pelnocfg* SHA256SUMS)
