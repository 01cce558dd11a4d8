#!/usr/bin/env bash
# Packs the root file system of the console test machine: a busybox userland, the built
# program with the shared libraries it loads (and their loader), the terminfo entry of
# the Linux console, the C.UTF-8 locale, and the guest helper as init's last step.
# Usage: make_initramfs.sh PROGRAM GUEST_HELPER OUTPUT
set -euo pipefail
program=$1
helper=$2
output=$3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,work,lib/terminfo/l,usr/lib/locale}

cp /bin/busybox "$root/bin/busybox"
cp "$program" "$root/bin/pelnocfg"
cp "$helper" "$root/bin/vmguest"

# Every library at the path the loader looks for it, the loader too (none for a static
# program, of which ldd says so and fails).
libraries=$(ldd "$program" 2>/dev/null | awk '/=> \// { print $3 } /^[ \t]*\// { print $1 }') || true
for library in $libraries; do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
done

terminfo=$(find /lib/terminfo /usr/share/terminfo /etc/terminfo -path '*/l/linux' 2>/dev/null | head -1)
if [ -z "$terminfo" ]; then
    echo "make_initramfs.sh: no terminfo entry for linux" >&2
    exit 1
fi
cp "$terminfo" "$root/lib/terminfo/l/linux"
if [ -d /usr/lib/locale/C.utf8 ]; then
    cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
fi

cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
chmod 1777 /tmp
# No blinking cursor line and no screen blanking to get in the way of reading the screen.
printf '\033[9;0]' >/dev/tty1
exec /bin/vmguest
INIT
chmod +x "$root/init"

(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$output"
