#!/usr/bin/env bash
# Wine stage, second part: installs and starts the simulated kernel-mode driver
# (palmlink.sys) in the Wine prefix and runs the Windows tests that need it. The
# prefix's wineserver is ended when this script ends, whatever the result.
# Usage: wine-driver.sh MINGW_BUILD_DIR. Uses $WINEPREFIX when set (the prefix of
# test-wine.sh), else makes a fresh prefix of its own.
set -euo pipefail
source "$(dirname "$0")/lib/wine.sh"
mingw="$(cd "$1" && pwd)"
work="$mingw/wine-driver-run"
[ -n "${VANTRIX_DRIVER_STAGE_INNER:-}" ] || { rm -rf "$work"; mkdir -p "$work"; }
for f in palmlink.sys Vantrix.dll vantrix_win32_tests.exe; do
  [ -f "$mingw/$f" ] || { echo "wine-driver: $mingw/$f is missing" >&2; exit 1; }
done
[ -n "${WINEPREFIX:-}" ] || wine_fresh_prefix "$work/prefix"

# The whole stage runs on one virtual display, so that the desktop process the
# driver's start brings up can also serve the tests' windows.
if [ -z "${VANTRIX_DRIVER_STAGE_INNER:-}" ]; then
  set +e
  VANTRIX_DRIVER_STAGE_INNER=1 timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$mingw"
  status=$?
  wineserver -k 2>/dev/null || true
  exit "$status"
fi

server_pid=""
cleanup() {
  timeout 30 wine sc stop Palmlink >>"$work/sc.log" 2>&1 || true
  wineserver -k 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A persistent wineserver keeps the driver loaded between the programs that use it.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p </dev/null >"$work/wineserver.log" 2>&1 &
server_pid=$!

cp "$mingw/palmlink.sys" "$WINEPREFIX/drive_c/windows/system32/drivers/palmlink.sys"
# Created once per prefix; "already exists" on a second run is fine.
timeout 60 wine sc create Palmlink type= kernel start= demand \
  binPath= 'C:\windows\system32\drivers\palmlink.sys' >"$work/sc.log" 2>&1 || true
timeout 60 wine sc start Palmlink >>"$work/sc.log" 2>&1 || true
timeout 60 wine sc query Palmlink 2>&1 | tr -d '\r' >"$work/query.txt" || true
if ! grep -q 'RUNNING' "$work/query.txt"; then
  echo "wine-driver: the driver did not start" >&2
  cat "$work/sc.log" "$work/query.txt" >&2
  exit 1
fi
echo "simulated driver started as \\\\.\\Palmlink"

cp "$mingw/Vantrix.dll" "$mingw/vantrix_win32_tests.exe" "$work/"
cd "$work"
set +e
# The calibration needs the controller that test-wine.sh serves on a COM port.
filter='DriverPresent*:*DriverPresentCases*'
[ -n "${VANTRIX_TEST_COM:-}" ] || filter="$filter:-DriverPresentWithController.*"
timeout 600 wine vantrix_win32_tests.exe --gtest_color=no "--gtest_filter=$filter" 2>&1 | tr -d '\r' | tee "$work/tests.log"
status="${PIPESTATUS[0]}"
set -e
# With the driver loaded none of these may be skipped.
gtest_log_passed "$work/tests.log" SKIPPED || status=1
exit "$status"
