#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (library code instrumented for
# coverage, ASan+UBSan) and runs each for a short while from its seed corpus.
# Usage: scripts/fuzz-short.sh [BUILD_DIR] (VANTRIX_FUZZ_SECONDS, default 30, per target)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/fuzz}"
seconds="${VANTRIX_FUZZ_SECONDS:-30}"
targets=(framing ini)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DVANTRIX_FUZZ=ON -DVANTRIX_TESTS=OFF -DVANTRIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
  # A scratch copy of the seeds, so that what the run finds stays out of the tree.
  corpus="$build/corpus-$target"
  mkdir -p "$corpus" "$build/artifacts"
  cp -n "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
  echo "fuzz: $target for ${seconds}s"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$root/fuzz/$target.dict" -max_len=1024 \
    -artifact_prefix="$build/artifacts/$target-" "$corpus" >"$build/fuzz-$target.log" 2>&1 || status=$?
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' \
    "$build/fuzz-$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$build/fuzz-$target.log" >&2
    echo "fuzz: $target failed (exit $status); inputs in $build/artifacts" >&2
    exit "$status"
  fi
done
echo "fuzz: every target ran clean"
