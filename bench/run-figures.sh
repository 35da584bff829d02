#!/usr/bin/env bash
# Builds the benchmarks and measuring programs (plain release build) and runs
# them all; the output is what docs/figures.md reports.
# Usage: bench/run-figures.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/figures}"
programs=(bench_framing bench_screen_arithmetic bench_language_load bench_draw_report bench_report_latency
          bench_idle_cpu bench_command_durations bench_memory_growth bench_daemon)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}"

echo "== machine"
echo "nproc $(nproc); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'); $(grep MemTotal /proc/meminfo)"
for program in "${programs[@]}"; do
  echo "== $program"
  case "$program" in
    bench_framing | bench_screen_arithmetic | bench_language_load) "$build/bench/$program" --benchmark_min_time=0.5 ;;
    *) "$build/bench/$program" ;;
  esac
done
