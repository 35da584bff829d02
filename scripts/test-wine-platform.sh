#!/usr/bin/env bash
# Runs the platform tests that use only Win32 (vantrix_platform_conformance.exe)
# under Wine, in a fresh prefix, under Xvfb: the same sources that test our
# Win32 stand-in on Linux, run against a real Win32. Then the calibration
# arithmetic's tests (vantrix_arithmetic_tests.exe), as the 32-bit DLL computes.
# Usage: test-wine-platform.sh MINGW_BUILD_DIR [TEST_PROGRAM_ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/ptyserve.sh"
mingw="$(cd "$1" && pwd)"
shift
program="$mingw/vantrix_platform_conformance.exe"
arithmetic="$mingw/vantrix_arithmetic_tests.exe"
for p in "$program" "$arithmetic"; do
  [ -f "$p" ] || { echo "no $p: build the Windows targets first" >&2; exit 1; }
done
work="$mingw/wine-platform-run"
rm -rf "$work"; mkdir -p "$work"
serve_pid=""
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

wine_fresh_prefix "$work/prefix"
cp "$program" "$arithmetic" "$work/"

# A serial line whose far end never sends, for the read time-out tests: the
# simulated controller on a pseudo-terminal (it speaks only when spoken to),
# mapped to COM8 in the prefix. VANTRIX_LINUX_BUILD names the Linux build that
# has vantrix-ptyserve (default: the linux folder beside the mingw one).
serve="${VANTRIX_LINUX_BUILD:-$mingw/../linux}/vantrix-ptyserve"
[ -x "$serve" ] || { echo "no $serve: build the Linux tools first" >&2; exit 1; }
start_ptyserve "$serve" "$work"
ln -sf "$served_pty" "$WINEPREFIX/dosdevices/com8"
export VANTRIX_SILENT_COM=COM8

cd "$work"
set +e
# A display number of its own, so that a Wine run of other tests at the same
# time does not race for the first free one.
timeout 600 xvfb-run -n "$((100 + $$ % 800))" -a -s "-screen 0 1024x768x24" wine vantrix_platform_conformance.exe --gtest_color=no "$@" 2>&1 \
  | tr -d '\r' | tee "$work/tests.log"
status="${PIPESTATUS[0]}"
set -e
gtest_log_passed "$work/tests.log" || status=1

set +e
timeout 300 wine vantrix_arithmetic_tests.exe --gtest_color=no 2>&1 | tr -d '\r' | tee "$work/arithmetic.log"
arithmetic_status="${PIPESTATUS[0]}"
set -e
gtest_log_passed "$work/arithmetic.log" || arithmetic_status=1
[ "$arithmetic_status" -eq 0 ] || status=1
exit "$status"
