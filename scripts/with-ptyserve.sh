#!/usr/bin/env bash
# Runs a program with the simulated controller served on a pseudo-terminal as
# COM5 (for programs on the Linux platform: VANTRIX_TTY_COM5 maps the name), with
# VANTRIX_TEST_COM=COM5 and VANTRIX_TEST_TTY (the terminal's path) set. The server stops when this script ends.
# Usage: with-ptyserve.sh VANTRIX_PTYSERVE PROGRAM [ARGS...]
set -euo pipefail
source "$(dirname "$0")/lib/ptyserve.sh"
serve="$1"; shift
work="$(mktemp -d)"
serve_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null && wait "$serve_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_ptyserve "$serve" "$work"
export VANTRIX_TTY_COM5="$served_pty" VANTRIX_TEST_COM=COM5 VANTRIX_TEST_TTY="$served_pty"
set +e
"$@"
status=$?
set -e
exit "$status"
