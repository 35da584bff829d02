# Sourced, not run: what the scripts of the Wine stage share.

# wine_fresh_prefix DIR: makes a fresh 32-bit Wine prefix in DIR and exports
# what wine needs to use it.
wine_fresh_prefix() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
  timeout 300 wineboot -i >"$1.wineboot.log" 2>&1
  # Xvfb has no window manager: windows left unmanaged are shown and closed
  # without Wine waiting for a manager that never answers.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # The prefix was made without a display; the desktop process it started must
  # not serve the tests, or no window could be created. The tests start a fresh one.
  timeout 30 wineserver -w 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}

# gtest_log_passed LOG [RESULT]: whether the GoogleTest log LOG reports a pass
# and no failed test (nor any test with the further RESULT, e.g. SKIPPED).
gtest_log_passed() {
  local bad="FAILED${2:+|$2}"
  grep -q '^\[  PASSED  \]' "$1" && ! grep -q -E "^\[  ($bad) +\]" "$1"
}
