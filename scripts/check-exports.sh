#!/usr/bin/env bash
# Checks that a DLL exports exactly the names of a .def file, nothing more, and
# imports nothing but system DLLs. Usage: check-exports.sh Vantrix.dll Vantrix.def
set -euo pipefail
dll="$1"; def="$2"
objdump="${OBJDUMP:-i686-w64-mingw32-objdump}"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT

# Names the .def promises: the first word of each line after EXPORTS, without "=internal".
awk '/^EXPORTS/{on=1;next} on && NF && $1 !~ /^;/ {split($1,a,"="); print a[1]}' "$def" | sort > "$tmp/want"
# Names in the DLL's export table.
"$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{on=1;next} on && /^[ \t]*\[/ {print $NF; next} on && !/^[ \t]*\[/ {on=0}' \
  | sort > "$tmp/have"
if ! diff -u "$tmp/want" "$tmp/have"; then
  echo "export table differs from $def (- promised, + exported)" >&2; exit 1
fi
echo "exports: $(wc -l < "$tmp/have") names, exactly as $(basename "$def")"

# Imports: system DLLs only.
"$objdump" -p "$dll" | awk '/DLL Name:/{print tolower($3)}' | sort -u > "$tmp/imports"
allowed='^(kernel32|user32|gdi32|msvcrt|advapi32|ntdll|api-ms-win-.*|ucrtbase)\.dll$'
if grep -vE "$allowed" "$tmp/imports"; then
  echo "non-system imports found above" >&2; exit 1
fi
echo "imports: $(tr '\n' ' ' < "$tmp/imports")"
