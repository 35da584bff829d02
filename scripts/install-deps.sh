#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, only what is missing.
# Usage: scripts/install-deps.sh [linux|windows|all]
set -euo pipefail
want="${1:-linux}"

linux_pkgs=(cmake ninja-build g++ pkg-config zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
            libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-xfixes0-dev xvfb)
windows_pkgs=(g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest)
wine_pkgs=(wine wine32 xvfb xauth)
qemu_pkgs=(qemu-system-x86 busybox-static cpio)

missing=()
need() { for p in "$@"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p"); done; }

case "$want" in
  linux) need "${linux_pkgs[@]}" ;;
  windows) need "${windows_pkgs[@]}" ;;
  wine) need "${wine_pkgs[@]}" ;;
  qemu) need "${qemu_pkgs[@]}" ;;
  all) need "${linux_pkgs[@]}" "${windows_pkgs[@]}" "${wine_pkgs[@]}" ;;
  *) echo "usage: $0 [linux|windows|wine|qemu|all]" >&2; exit 2 ;;
esac

if [ "${#missing[@]}" -eq 0 ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
for p in "${missing[@]}"; do
  if [ "$p" = wine32 ] && ! dpkg --print-foreign-architectures | grep -q i386; then
    $SUDO dpkg --add-architecture i386
  fi
done
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
