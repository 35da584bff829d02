#!/usr/bin/env bash
# Builds everything and runs every test: the Linux suites, the same suites under
# ASan+UBSan and TSan, the Windows cross build with its export-table check, the
# Windows tests under Wine (with programs built against the installed DLL),
# vantrixd on Debian's kernel in a virtual machine (about 25 s once its packages
# are there), and short fuzz runs. Installs what is missing first.
# Set VANTRIX_STAGES to a subset of "linux asan tsan windows wine qemu fuzz" to
# run fewer, VANTRIX_JOBS to build and test with fewer parallel jobs than the cores.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${VANTRIX_BUILD_ROOT:-$root/build}"
stages="${VANTRIX_STAGES:-linux asan tsan windows wine qemu fuzz}"
jobs="${VANTRIX_JOBS:-$(nproc)}"
has() { [[ " $stages " == *" $1 "* ]]; }
banner() { printf '\n==== %s ====\n' "$*"; }

"$root/scripts/install-deps.sh" linux

run_suite() {  # name, build dir, extra cmake args...
  local name="$1" dir="$2"; shift 2
  banner "$name: build"
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  banner "$name: tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

if has linux; then
  banner "linux: layers"
  "$root/scripts/check-layers.sh"
  run_suite "linux" "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRIX_X11=ON
  banner "linux: installed package"
  "$root/scripts/test-package.sh" "$out/linux"
fi
if has asan; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "asan+ubsan" "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DVANTRIX_SANITIZE=address -DVANTRIX_BENCH=OFF \
      -DVANTRIX_X11=ON
fi
if has tsan; then
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_suite "tsan" "$out/tsan" -DCMAKE_BUILD_TYPE=Debug -DVANTRIX_SANITIZE=thread -DVANTRIX_BENCH=OFF \
      -DVANTRIX_X11=ON
fi
if has windows || has wine; then
  "$root/scripts/install-deps.sh" windows
  banner "windows: cross build"
  cmake -S "$root" -B "$out/mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out/mingw" -j "$jobs"
  banner "windows: export table"
  "$root/scripts/check-exports.sh" "$out/mingw/Vantrix.dll" "$root/Vantrix.def"
fi
# The Linux programs the later stages use (the controller's server, vantrixctl,
# vantrixd): built by the linux stage; without it, the Linux tree is configured
# and only they are built.
linux_programs() {
  if ! has linux; then
    cmake -S "$root" -B "$out/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$out/linux" --target "$@" -j "$jobs"
  fi
}
if has wine; then
  "$root/scripts/install-deps.sh" wine
  banner "wine: Windows tests"
  linux_programs vantrix-ptyserve vantrixctl
  "$root/scripts/test-wine.sh" "$out/mingw" "$out/linux"
  "$root/scripts/test-wine-platform.sh" "$out/mingw"
  banner "wine: the installed DLL as a dependency, vantrixctl.exe"
  "$root/scripts/test-wine-installed.sh" "$out/mingw" "$out/linux"
fi
if has qemu; then
  banner "qemu: vantrixd on a real kernel"
  linux_programs vantrixd vantrixd-qemu-check vantrix-ptyserve
  "$root/scripts/test-qemu.sh" "$out/linux"
fi
if has fuzz; then
  banner "fuzz: short runs"
  "$root/scripts/fuzz-short.sh" "$out/fuzz"
fi
banner "all stages passed: $stages"
