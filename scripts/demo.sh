#!/usr/bin/env bash
# Builds the library and runs the demo on the simulated hardware
# (--display: on the X display named by DISPLAY).
# Pictures go to ./vantrix-demo-out/ unless a folder is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${VANTRIX_BUILD_ROOT:-$root/build}/linux"
"$root/scripts/install-deps.sh" linux
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "$(nproc)" --target vantrix-demo
exec "$out/vantrix-demo" "$@"
