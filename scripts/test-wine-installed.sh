#!/usr/bin/env bash
# The Windows build as a dependency: installs the mingw tree into a fresh
# prefix, builds the consumers of tests/package against the installed package
# (find_package(Vantrix), linked through the import library) and runs them and
# the installed vantrixctl.exe under Wine, with no touch driver and the
# simulated controller served on a pseudo-terminal as COM5. vantrixctl.exe must
# answer as the Linux vantrixctl does on the same controller.
# Usage: test-wine-installed.sh MINGW_BUILD_DIR [LINUX_BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mingw="$(cd "$1" && pwd)"
linux="$(cd "${2:-$mingw/../linux}" && pwd)"
work="$mingw/wine-installed-run"
rm -rf "$work"; mkdir -p "$work"
source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/ptyserve.sh"
for program in vantrix-ptyserve vantrixctl; do
  [ -x "$linux/$program" ] || { echo "no $linux/$program: build the Linux tools first" >&2; exit 1; }
done

serve_pid=""
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
failures=0
fail() { echo "test-wine-installed: $*" >&2; failures=$((failures + 1)); }

echo "== install"
prefix="$work/install"
cmake --install "$mingw" --prefix "$prefix" >/dev/null
for f in bin/Vantrix.dll bin/vantrixctl.exe lib/libVantrix.dll.a include/Vantrix.h \
         lib/cmake/Vantrix/VantrixConfig.cmake lib/cmake/Vantrix/VantrixConfigVersion.cmake; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
"$root/scripts/check-exports.sh" "$prefix/bin/Vantrix.dll" "$root/Vantrix.def"

echo "== consumers built against the installed package"
cmake -S "$root/tests/package" -B "$work/consumers" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumers"
# They import Vantrix.dll by its export names (no LoadLibraryA in consumer.exe).
for exe in consumer consumer_cpp; do
  i686-w64-mingw32-objdump -p "$work/consumers/$exe.exe" > "$work/$exe.headers"
  grep -q 'DLL Name: Vantrix.dll' "$work/$exe.headers" || fail "$exe.exe does not import Vantrix.dll"
done
# The programs run beside the installed DLL, as a Windows program ships it.
cp "$work/consumers/consumer.exe" "$work/consumers/consumer_cpp.exe" "$prefix/bin/"

wine_fresh_prefix "$work/prefix"
start_ptyserve "$linux/vantrix-ptyserve" "$work" --touch-every 300
ln -sf "$served_pty" "$WINEPREFIX/dosdevices/com5"
echo "controller served on $served_pty as COM5"

cd "$prefix/bin"
# Wine does not enforce the share mode of serial ports, so under Wine a port is
# busy when a Linux program holds its tty exclusively (TIOCEXCL). Root passes
# over that hold: Wine runs here without CAP_SYS_ADMIN, as a user's would.
unprivileged=()
[ "$(id -u)" -eq 0 ] && unprivileged=(setpriv --bounding-set=-sys_admin)
# win PROGRAM ARGS...: runs a Windows program; its output without carriage
# returns in $work/out, its messages in $work/err, its exit code in $status.
win() {
  set +e
  timeout 120 "${unprivileged[@]}" xvfb-run -n "$((100 + $$ % 800))" -a -s "-screen 0 1024x768x24" wine "$@" \
    > "$work/out.raw" 2> "$work/err.raw"
  status=$?
  set -e
  tr -d '\r' < "$work/out.raw" > "$work/out"
  # Xlib's words on xvfb-run's display going away are no message of the program's.
  tr -d '\r' < "$work/err.raw" | grep -v -E '^X connection to .* broken|^XIO: |^ +after [0-9]+ requests' \
    > "$work/err" || true
}
# linuxctl ARGS...: the Linux vantrixctl on the same controller, output in $work/linux-out.
linuxctl() {
  set +e
  VANTRIX_TTY_COM5="$served_pty" "$linux/vantrixctl" "$@" > "$work/linux-out" 2> "$work/linux-err"
  linux_status=$?
  set -e
}
show() { sed 's/^/  | /' "$work/out" "$work/err"; }

for exe in consumer consumer_cpp; do
  win "$exe.exe" COM5
  show
  [ "$status" -eq 0 ] || fail "$exe.exe COM5 exited $status"
done

win consumer_cpp.exe --names
awk '/^EXPORTS/{on=1;next} on && NF && $1 !~ /^;/ {split($1,a,"="); print a[1]}' "$root/Vantrix.def" | sort > "$work/def-names"
sort "$work/out" > "$work/header-names"
diff -u "$work/def-names" "$work/header-names" \
  || fail "the GetProcAddress names of Vantrix.h differ from Vantrix.def (- table, + header)"

echo "== vantrixctl.exe"
# same_as_linux ARGS...: vantrixctl.exe and the Linux vantrixctl give the same
# output and exit code for ARGS.
same_as_linux() {
  win vantrixctl.exe "$@"
  linuxctl "$@"
  echo "vantrixctl $* -> $status"
  show
  if [ "$status" -ne "$linux_status" ] || ! cmp -s "$work/out" "$work/linux-out"; then
    fail "vantrixctl $*: exit $status, Linux $linux_status; output differs:"
    diff -u "$work/linux-out" "$work/out" >&2 || true
  fi
}
# expect_exit CODE PATTERN ARGS...: vantrixctl.exe ARGS exits CODE and prints
# a line matching PATTERN (on either stream).
expect_exit() {
  local code="$1" pattern="$2"; shift 2
  win vantrixctl.exe "$@"
  echo "vantrixctl $* -> $status"
  show
  [ "$status" -eq "$code" ] || fail "vantrixctl $*: exit $status, expected $code"
  cat "$work/out" "$work/err" | grep -qE "$pattern" || fail "vantrixctl $*: nothing matches '$pattern'"
}

same_as_linux probe COM5
same_as_linux version COM5
same_as_linux eeprom-dump COM5
[ "$(wc -l < "$work/out")" -eq 16 ] || fail "eeprom-dump gave $(wc -l < "$work/out") lines, not 16"
same_as_linux threshold-set COM5 11 22 33 44
expect_exit 0 '^11 22 33 44$' threshold COM5
same_as_linux threshold COM5
expect_exit 0 '^(touching|released) [0-9]+ [0-9]+$' monitor COM5 --count 3
[ "$(grep -cE '^(touching|released) ' "$work/out")" -eq 3 ] || fail "monitor --count 3 printed another number of reports"
expect_exit 2 'no such port' probe COM42
same_as_linux probe COM42
expect_exit 1 'usage|vantrixctl help' no-such-command COM5
version="$(sed -n 's/^#define VANTRIX_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9][0-9]*\)$/\2/p' \
  "$root/include/Vantrix.h" | paste -sd.)"
expect_exit 0 "^vantrixctl ${version//./\\.}\$" --version

# A busy port: the Linux vantrixctl holds the controller's tty with a monitor
# while vantrixctl.exe asks for COM5.
VANTRIX_TTY_COM5="$served_pty" timeout 60 "$linux/vantrixctl" monitor COM5 --seconds 30 \
  > "$work/holder.out" 2> "$work/holder.err" &
holder=$!
for _ in $(seq 100); do grep -q monitoring "$work/holder.err" && break; sleep 0.1; done
grep -q monitoring "$work/holder.err" || fail "the holding monitor did not start: $(cat "$work/holder.err")"
expect_exit 3 'busy' probe COM5
expect_exit 3 'busy' version COM5
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

if [ "$failures" -ne 0 ]; then
  echo "test-wine-installed: $failures failures" >&2
  exit 1
fi
echo "test-wine-installed: passed"
