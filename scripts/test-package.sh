#!/usr/bin/env bash
# Installs a build into a temporary prefix, one component at a time, and checks
# it as a user of the package would: versioned sonames, exported names, the
# installed headers under -Wall -Wextra -pedantic in C and C++, and the C
# calling programs of tests/package built against it with find_package and
# with pkg-config and run (those that need a controller on the installed
# vantrix-ptyserve). The installed libraries carry their own run path, so the
# CMake build runs as is; the pkg-config build gets its run path as a packager
# gives it.
# Usage: scripts/test-package.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: $0 BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "test-package: $*" >&2; exit 1; }

for component in Runtime Development Testbed; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
libdir="$(dirname "$(find "$prefix" -name 'libVantrix.so' -print -quit)")"
for f in "$prefix/include/Vantrix.h" "$prefix/include/vantrix/platform/Win32Api.h" \
         "$libdir/libVantrix.so.1" "$libdir/libvantrix_platform.so.1" "$libdir/libvantrix_testbed.so.1" \
         "$libdir/cmake/Vantrix/VantrixConfig.cmake" "$libdir/pkgconfig/vantrix.pc" \
         "$libdir/pkgconfig/vantrix-platform.pc" "$prefix/bin/vantrixctl" "$prefix/bin/vantrix-ptyserve" \
         "$prefix/share/man/man1/vantrixctl.1"; do
  [ -e "$f" ] || fail "$f is not installed"
done

echo "test-package: sonames and exports"
for lib in "$libdir"/lib*.so.*.*; do
  soname="$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
  [[ "$soname" =~ \.so\.[0-9]+$ ]] || fail "$(basename "$lib") has no versioned soname ('$soname')"
done
exported() { nm -D --defined-only "$1" | awk '$2 != "A" {sub(/@.*/, "", $3); print $3}' | sort -u; }
# libVantrix: the plain names of Vantrix.def, nothing else.
awk '/^EXPORTS/{on=1;next} on && NF {n=$1; sub(/^_/, "", n); sub(/@[0-9]+$/, "", n); print n}' \
    "$root/Vantrix.def" | sort -u > "$work/want"
exported "$libdir/libVantrix.so.1" > "$work/have"
diff -u "$work/want" "$work/have" || fail "libVantrix.so exports other names than Vantrix.def (+)"
# The platform: C names only under its link prefix, so none can meet a program's own.
bare="$(exported "$libdir/libvantrix_platform.so.1" | grep -v -e '^_Z' -e '^vxw_' || true)"
[ -z "$bare" ] || fail "libvantrix_platform.so exports unprefixed names: $bare"
echo "test-package: libVantrix $(wc -l < "$work/have") names," \
     "libvantrix_platform $(exported "$libdir/libvantrix_platform.so.1" | wc -l) names"

echo "test-package: installed headers"
inc="$prefix/include"
for h in Vantrix.h vantrix/platform/Win32Api.h; do
  echo "#include <$h>" | cc -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$inc" \
     -I"$inc/vantrix/platform" -x c - || fail "$h is not clean C99"
done
(cd "$inc" && find . -name '*.h' | sed 's|^\./||') | while read -r h; do
  echo "#include <$h>" | c++ -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$inc" \
     -I"$inc/vantrix/platform" -x c++ - || fail "$h is not clean C++"
done

# The consumers, with the controller where they need one.
run_consumers() {  # directory of the three programs
  env -u LD_LIBRARY_PATH "$1/consumer"
  for name in own_names c_platform; do
    env -u LD_LIBRARY_PATH "$root/scripts/with-ptyserve.sh" "$prefix/bin/vantrix-ptyserve" "$1/$name"
  done
}

echo "test-package: find_package"
cmake -S "$root/tests/package" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
env -u LD_LIBRARY_PATH "$work/cmake-build/consumer_cpp"
run_consumers "$work/cmake-build"

echo "test-package: pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
mkdir -p "$work/pc-build"
cflags=(-std=c99 -Wall -Wextra -pedantic -Werror)
# shellcheck disable=SC2046
cc "${cflags[@]}" -o "$work/pc-build/consumer" "$root/tests/package/consumer.c" $(pkg-config --cflags --libs vantrix) \
   -Wl,-rpath,"$(pkg-config --variable=libdir vantrix)"
# shellcheck disable=SC2046
cc "${cflags[@]}" -rdynamic -o "$work/pc-build/own_names" "$root/tests/package/own_names.c" \
   $(pkg-config --cflags --libs vantrix) -Wl,-rpath,"$(pkg-config --variable=libdir vantrix)"
# shellcheck disable=SC2046
cc "${cflags[@]}" -o "$work/pc-build/c_platform" "$root/tests/package/c_platform.c" \
   $(pkg-config --cflags --libs vantrix vantrix-platform) -Wl,-rpath,"$(pkg-config --variable=libdir vantrix)"
run_consumers "$work/pc-build"

echo "test-package: installed tools"
for tool in "$prefix"/bin/*; do
  [ -x "$tool" ] || continue
  if ldd "$tool" | grep -q 'not found'; then
    echo "test-package: $tool misses a library" >&2; ldd "$tool" >&2; exit 1
  fi
done
if readelf -d "$prefix/bin/vantrixctl" | grep -q vantrix_testbed; then
  fail "vantrixctl needs the testbed"
fi
echo "test-package: passed"
