#!/usr/bin/env bash
# QEMU stage: vantrixd against a real kernel. Boots Debian's kernel (the
# linux-image-amd64 package, fetched with apt-get download and unpacked, not
# installed) under software emulation with an initramfs that holds busybox, the
# uinput and evdev modules, vantrixd and vantrixd-qemu-check (with the shared
# libraries they use); the host serves the simulated controller on a pty that
# is the guest's second serial port. Passes when the check in the guest does.
# Usage: test-qemu.sh LINUX_BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/ptyserve.sh"
build="$(cd "$1" && pwd)"
work="$build/qemu-run"
cache="$build/qemu-kernel"
for f in vantrixd vantrixd-qemu-check vantrix-ptyserve libvantrix_platform.so; do
  [ -f "$build/$f" ] || { echo "test-qemu: $build/$f is missing" >&2; exit 1; }
done
"$root/scripts/install-deps.sh" qemu
rm -rf "$work"
mkdir -p "$work" "$cache"

# ---- the kernel: the package linux-image-amd64 depends on, unpacked once ----
image="$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')"
if [ -z "$image" ]; then
  apt-get update -qq
  image="$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')"
fi
[ -n "$image" ] || { echo "test-qemu: no linux-image package for linux-image-amd64" >&2; exit 1; }
release="${image#linux-image-}"
if [ ! -f "$cache/$release/boot/vmlinuz-$release" ]; then
  rm -rf "$cache/$release" "$cache"/*.deb
  (cd "$cache" && apt-get download "$image" >/dev/null 2>"$cache/download.log") ||
    { cat "$cache/download.log" >&2; exit 1; }
  dpkg-deb -x "$cache"/"$image"_*.deb "$cache/$release"
  rm -f "$cache"/*.deb
fi
kernel="$cache/$release/boot/vmlinuz-$release"
modules="$cache/$release/lib/modules/$release/kernel/drivers/input"

# ---- the initramfs ----------------------------------------------------------
initrd="$work/initrd"
mkdir -p "$initrd"/{bin,dev,proc,sys,run/vantrix,tmp,lib/modules,lib64,lib/x86_64-linux-gnu}
cp /bin/busybox "$initrd/bin/busybox"
cp "$modules/misc/uinput.ko" "$modules/evdev.ko" "$initrd/lib/modules/"
cp "$build/vantrixd" "$build/vantrixd-qemu-check" "$initrd/bin/"
for lib in $(ldd "$build/vantrixd" "$build/vantrixd-qemu-check" | awk '$3 ~ /^\// {print $3} $1 ~ /^\/lib64\// {print $1}' | sort -u); do
  case "$lib" in
    */ld-linux-x86-64.so.2) cp -L "$lib" "$initrd/lib64/" ;;
    *) cp -L "$lib" "$initrd/lib/x86_64-linux-gnu/" ;;
  esac
done
cat > "$initrd/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t devtmpfs dev /dev
mount -t proc proc /proc
mount -t sysfs sys /sys
insmod /lib/modules/uinput.ko
insmod /lib/modules/evdev.ko
VANTRIX_TTY_TOUCH0=/dev/ttyS1 vantrixd --port 0=TOUCH0 --screen 1024x768 --state "" 2>/dev/console &
vantrixd-qemu-check
echo "vantrix-qemu-status: $?"
poweroff -f
EOF
chmod +x "$initrd/init"
(cd "$initrd" && find . | cpio -o -H newc --quiet | gzip -1 > "$work/initrd.gz")

# ---- the run ------------------------------------------------------------------
# The server's input is a pipe this shell holds: it stops when the script ends.
start_ptyserve "$build/vantrix-ptyserve" "$work"
started=$(date +%s.%N)
set +e
timeout 240 qemu-system-x86_64 -machine pc -accel tcg -m 512 -smp 1 -nographic -no-reboot \
  -kernel "$kernel" -initrd "$work/initrd.gz" -append "console=ttyS0 panic=-1 quiet loglevel=3" \
  -serial "file:$work/console.log" -serial "$served_pty" -monitor none </dev/null >"$work/qemu.log" 2>&1
qemu_status=$?
set -e
ended=$(date +%s.%N)
exec 3>&-
kill "$serve_pid" 2>/dev/null || true
wait "$serve_pid" 2>/dev/null || true

tr -d '\r' < "$work/console.log" | grep -E '^(ok|FAILED|vantrixd|vantrix-qemu)' || true
awk -v r="$release" -v a="$started" -v b="$ended" 'BEGIN { printf "qemu: %s, boot to result %.1f s\n", r, b - a }'
if [ "$qemu_status" -ne 0 ] || ! tr -d '\r' < "$work/console.log" | grep -q '^vantrix-qemu-status: 0$'; then
  echo "test-qemu: the check in the guest did not pass (qemu status $qemu_status); see $work" >&2
  cat "$work/qemu.log" >&2
  exit 1
fi
