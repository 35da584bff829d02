#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds the consumer of
# tests/package against it twice, with find_package and with pkg-config, then
# runs both. The installed libraries carry their own run path, so the CMake
# build runs as is; the pkg-config build gets its run path as a packager gives it.
# Usage: scripts/test-package.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: $0 BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$(dirname "$(find "$prefix" -name 'libVantrix.so' -print -quit)")"
for f in "$prefix/include/Vantrix.h" "$libdir/libVantrix.so.1" "$libdir/libvantrix_platform.so" \
         "$libdir/cmake/Vantrix/VantrixConfig.cmake" "$libdir/pkgconfig/vantrix.pc"; do
  [ -e "$f" ] || { echo "test-package: $f is not installed" >&2; exit 1; }
done

echo "test-package: find_package"
cmake -S "$root/tests/package" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
env -u LD_LIBRARY_PATH "$work/cmake-build/consumer"
env -u LD_LIBRARY_PATH "$work/cmake-build/consumer_cpp"

echo "test-package: pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/consumer-pc" "$root/tests/package/consumer.c" $(pkg-config --cflags --libs vantrix) \
   -Wl,-rpath,"$(pkg-config --variable=libdir vantrix)"
env -u LD_LIBRARY_PATH "$work/consumer-pc"

echo "test-package: installed tools"
for tool in "$prefix"/bin/*; do
  [ -x "$tool" ] || continue
  if ldd "$tool" | grep -q 'not found'; then
    echo "test-package: $tool misses a library" >&2; ldd "$tool" >&2; exit 1
  fi
done
echo "test-package: passed"
