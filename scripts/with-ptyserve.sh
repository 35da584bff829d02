#!/usr/bin/env bash
# Runs a program with the simulated controller served on a pseudo-terminal as
# COM5 (for programs on the Linux platform: VANTRIX_TTY_COM5 maps the name), and
# VANTRIX_TEST_COM=COM5 set. The server stops when this script ends.
# Usage: with-ptyserve.sh VANTRIX_PTYSERVE PROGRAM [ARGS...]
set -euo pipefail
serve="$1"; shift
work="$(mktemp -d)"
pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/in"
"$serve" < "$work/in" > "$work/pty" 2> "$work/log" &
pid=$!
exec 3> "$work/in"
for _ in $(seq 50); do [ -s "$work/pty" ] && break; sleep 0.1; done
slave="$(head -1 "$work/pty")"
[ -n "$slave" ] || { echo "vantrix-ptyserve gave no terminal" >&2; cat "$work/log" >&2; exit 1; }
export VANTRIX_TTY_COM5="$slave" VANTRIX_TEST_COM=COM5
set +e
"$@"
status=$?
set -e
exit "$status"
