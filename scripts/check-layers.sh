#!/usr/bin/env bash
# Checks that no source includes a header of a layer it must not use (the table
# in docs/architecture.md). An include is found as the compilers find it: beside
# the including file, then from the repository root, include/ and
# platform/include/ (and platform/ for the stand-in's sources). A quoted include
# found nowhere fails too.
# Usage: check-layers.sh [REPOSITORY_ROOT]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# What each layer may include besides itself. "exports" is include/Vantrix.h;
# "platform" is the Win32 API (platform/include, or <windows.h> on Windows) and
# the stand-in itself. tests/, bench/ and fuzz/ may include anything.
declare -A may=(
  [exports]=""
  [platform]=""
  [framework]="platform"
  [messages]="framework platform exports"
  [link]="framework platform exports"
  [screen]="link framework platform exports"
  [driver]="screen link messages framework platform exports"
  [testbed]="platform exports"
  [tools]="testbed platform exports"
  [daemon]="screen link framework testbed platform exports"
)

# layer_of PATH: the layer a repository-relative path belongs to.
layer_of() {
  case "$1" in
    include/*) echo exports ;;
    *) echo "${1%%/*}" ;;
  esac
}

# resolve FILE NAME QUOTED: the repository-relative path NAME names when FILE
# includes it, or nothing. The stand-in's own sources also search platform/.
resolve() {
  local dir candidate private=()
  dir="$(dirname "$1")"
  [[ "$1" == platform/* ]] && private=("platform/$2")
  for candidate in ${3:+"$dir/$2"} "$2" "include/$2" "platform/include/$2" ${private[@]+"${private[@]}"}; do
    if [ -f "$candidate" ]; then
      realpath --relative-to="$root" "$candidate"
      return
    fi
  done
}

failures=0
checked=0
while IFS= read -r file; do
  from="$(layer_of "$file")"
  allowed="${may[$from]-}"
  while IFS= read -r line; do
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
    quoted=""
    [ "${BASH_REMATCH[1]}" = '"' ] && quoted=1
    name="${BASH_REMATCH[2]}"
    target="$(resolve "$file" "$name" "$quoted")"
    checked=$((checked + 1))
    if [ -z "$target" ]; then
      if [ -n "$quoted" ]; then
        echo "$file: includes \"$name\", which is nowhere in the tree" >&2
        failures=$((failures + 1))
      fi
      continue
    fi
    to="$(layer_of "$target")"
    [ "$to" = "$from" ] && continue
    if [[ " $allowed " != *" $to "* ]]; then
      echo "$file: $from/ may not include $target ($to/)" >&2
      failures=$((failures + 1))
    fi
  done < "$file"
done < <(find driver link screen messages framework platform testbed tools daemon include \
           -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures include(s) against docs/architecture.md" >&2
  exit 1
fi
echo "layers: $checked includes, none against the layer table"
