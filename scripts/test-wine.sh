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
source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/ptyserve.sh"

pids=()
cleanup() {
  for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

wine_fresh_prefix "$work/prefix"
cp "$mingw/Vantrix.dll" "$mingw/vantrix_win32_tests.exe" "$work/"

# The simulated controller on a pty, mapped to COM5 in the prefix.
serve="$linux/vantrix-ptyserve"
if [ -x "$serve" ]; then
  start_ptyserve "$serve" "$work"
  pids+=("$serve_pid")
  ln -sf "$served_pty" "$WINEPREFIX/dosdevices/com5"
  export VANTRIX_TEST_COM=COM5
  echo "controller served on $served_pty as COM5"
else
  echo "warning: no $serve: the tests that need a controller are skipped" >&2
fi

cd "$work"
set +e
timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" wine vantrix_win32_tests.exe --gtest_color=no "${@:3}" 2>&1 | tr -d '\r' | tee "$work/tests.log"
status="${PIPESTATUS[0]}"
set -e
gtest_log_passed "$work/tests.log" || status=1
"$root/scripts/wine-driver.sh" "$mingw" || status=1
exit "$status"
