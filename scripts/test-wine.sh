#!/usr/bin/env bash
# Runs the Windows test program against the real Vantrix.dll under Wine, in a fresh
# prefix, under Xvfb. A simulated controller is served on a pseudo-terminal that
# the prefix maps to COM5.
# Usage: test-wine.sh MINGW_BUILD_DIR [LINUX_BUILD_DIR [TEST_PROGRAM_ARGS...]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mingw="$(cd "$1" && pwd)"
linux="${2:-$mingw/../linux}"
work="$mingw/wine-run"
rm -rf "$work"; mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32

pids=()
cleanup() {
  for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

wineboot -i >/dev/null 2>&1
# Xvfb has no window manager: windows left unmanaged close without Wine waiting
# two seconds for a manager that never answers.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The prefix was made without a display; the desktop process it started must not
# serve the tests, or no window could be created. The tests start a fresh one.
timeout 30 wineserver -w 2>/dev/null || true
wineserver -k 2>/dev/null || true
cp "$mingw/Vantrix.dll" "$mingw/vantrix_win32_tests.exe" "$work/"

# The simulated controller on a pty, mapped to COM5 in the prefix.
serve="$linux/vantrix-ptyserve"
if [ -x "$serve" ]; then
  # Its standard input is a pipe this script holds: if the script dies, the
  # server sees the end of its input and stops too.
  mkfifo "$work/serve.in"
  "$serve" < "$work/serve.in" > "$work/pty.txt" 2> "$work/ptyserve.log" &
  pids+=($!)
  exec 3> "$work/serve.in"
  for _ in $(seq 50); do [ -s "$work/pty.txt" ] && break; sleep 0.1; done
  pty="$(head -1 "$work/pty.txt")"
  [ -n "$pty" ] || { echo "vantrix-ptyserve gave no terminal" >&2; cat "$work/ptyserve.log" >&2; exit 1; }
  ln -sf "$pty" "$WINEPREFIX/dosdevices/com5"
  export VANTRIX_TEST_COM=COM5
  echo "controller served on $pty as COM5"
else
  echo "warning: no $serve: the tests that need a controller are skipped" >&2
fi

cd "$work"
set +e
timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" wine vantrix_win32_tests.exe --gtest_color=no "${@:3}" 2>&1 | tr -d '\r' | tee "$work/tests.log"
status="${PIPESTATUS[0]}"
set -e
grep -q '^\[  PASSED  \]' "$work/tests.log" && ! grep -q '^\[  FAILED  \]' "$work/tests.log" || status=1
"$root/scripts/wine-driver.sh" "$mingw" || status=1
exit "$status"
