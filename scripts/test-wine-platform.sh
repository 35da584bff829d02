#!/usr/bin/env bash
# Runs the platform tests that use only Win32 (vantrix_platform_conformance.exe)
# under Wine, in a fresh prefix, under Xvfb: the same sources that test our
# Win32 stand-in on Linux, run against a real Win32.
# Usage: test-wine-platform.sh MINGW_BUILD_DIR [TEST_PROGRAM_ARGS...]
set -euo pipefail
mingw="$(cd "$1" && pwd)"
shift
program="$mingw/vantrix_platform_conformance.exe"
[ -f "$program" ] || { echo "no $program: build the Windows targets first" >&2; exit 1; }
work="$mingw/wine-platform-run"
rm -rf "$work"; mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

wineboot -i >/dev/null 2>&1
# Xvfb has no window manager: unmanaged windows need none to be shown or closed.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The desktop process started without a display must not serve the tests.
timeout 30 wineserver -w 2>/dev/null || true
wineserver -k 2>/dev/null || true
cp "$program" "$work/"

# A serial line whose far end never sends, for the read time-out tests: the
# simulated controller on a pseudo-terminal (it speaks only when spoken to),
# mapped to COM8 in the prefix. VANTRIX_LINUX_BUILD names the Linux build that
# has vantrix-ptyserve (default: the linux folder beside the mingw one).
serve="${VANTRIX_LINUX_BUILD:-$mingw/../linux}/vantrix-ptyserve"
if [ -x "$serve" ]; then
  "$serve" --ignore-stdin > "$work/pty.txt" 2> "$work/ptyserve.log" < /dev/null &
  holder=$!
  for _ in $(seq 50); do [ -s "$work/pty.txt" ] && break; sleep 0.1; done
  pty="$(head -1 "$work/pty.txt")"
  if [ -n "$pty" ]; then
    ln -sf "$pty" "$WINEPREFIX/dosdevices/com8"
    export VANTRIX_SILENT_COM=COM8
  fi
fi
[ -n "${VANTRIX_SILENT_COM:-}" ] || { echo "no pseudo-terminal from $serve: build the Linux tools first" >&2; exit 1; }

cd "$work"
set +e
# A display number of its own, so that a Wine run of other tests at the same
# time does not race for the first free one.
timeout 600 xvfb-run -n "$((100 + $$ % 800))" -a -s "-screen 0 1024x768x24" wine vantrix_platform_conformance.exe --gtest_color=no "$@" 2>&1 \
  | tr -d '\r' | tee "$work/tests.log"
status="${PIPESTATUS[0]}"
set -e
grep -q '^\[  PASSED  \]' "$work/tests.log" && ! grep -q '^\[  FAILED  \]' "$work/tests.log" || status=1
exit "$status"
