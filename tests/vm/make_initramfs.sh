#!/usr/bin/env bash
# Packs the root file system of the console test machine: a busybox userland, the built
# program with the shared libraries it loads (and their loader), the terminfo entry of
# the Linux console, the C.UTF-8 locale, the kernel's modules for a virtio disk with a
# FAT file system, and the guest helper as init's last step.
# Usage: make_initramfs.sh PROGRAM GUEST_HELPER OUTPUT [KERNEL_IMAGE]
set -euo pipefail
program=$1
helper=$2
output=$3
kernel=${4:-}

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

# The modules of the guest's kernel for the card's disk, in the order they load.
mkdir -p "$root/lib/modules"
if [ -n "$kernel" ] && command -v modprobe >/dev/null; then
    version=$(basename "$kernel")
    version=${version#vmlinuz-}
    for module in virtio_pci virtio_blk nls_cp437 nls_ascii vfat; do
        modprobe -S "$version" --show-depends "$module" 2>/dev/null | awk '$1 == "insmod" { print $2 }'
    done | awk '!seen[$0]++' | while read -r path; do
        name=$(basename "$path")
        case "$name" in
        *.xz) xz -dc "$path" >"$root/lib/modules/${name%.xz}"; name=${name%.xz} ;;
        *.zst) zstd -qdc "$path" >"$root/lib/modules/${name%.zst}"; name=${name%.zst} ;;
        *) cp "$path" "$root/lib/modules/$name" ;;
        esac
        echo "$name" >>"$root/lib/modules/order"
    done
fi

cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
chmod 1777 /tmp
# With a disk (the kernel's "pelnocard"): the card, mounted as a desktop mounts it for
# its user.
if grep -q pelnocard /proc/cmdline && [ -f /lib/modules/order ]; then
    while read -r module; do
        insmod "/lib/modules/$module" 2>/dev/null
    done </lib/modules/order
    for i in $(seq 100); do
        [ -b /dev/vda ] && break
        sleep 0.05
    done
    mkdir -p /media/user/CARD
    mount -t vfat -o uid=1000,gid=1000 /dev/vda /media/user/CARD
fi
# No blinking cursor line and no screen blanking to get in the way of reading the screen.
printf '\033[9;0]' >/dev/tty1
exec /bin/vmguest
INIT
chmod +x "$root/init"

(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$output"
