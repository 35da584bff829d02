#!/usr/bin/env bash
# Runs a command on a private Xvfb server: DISPLAY names it while the command
# runs, and the server goes when the command ends.
# Usage: scripts/with-xvfb.sh [--screen WxH] COMMAND [ARGUMENTS]
set -euo pipefail
screen=1280x800
if [ "${1:-}" = "--screen" ]; then screen="$2"; shift 2; fi
command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is not installed (scripts/install-deps.sh)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
# -displayfd: the server picks a free display and writes its number when ready.
mkfifo "$work/ready"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/ready" 2>"$work/xvfb.log" &
xvfb=$!
read -r -t 20 number <"$work/ready" || { echo "with-xvfb: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
