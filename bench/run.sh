#!/usr/bin/env bash
# Runs every benchmark of a build tree in one process (kestrix_bench_all),
# repetitions interleaved in random order and pinned to two CPUs, with JSON
# output into bench/results/, then prints one table of figures, floors,
# ratios and targets, each with its spread.
#   bench/run.sh [build-dir]      (default build-release)
# KESTRIX_BENCH_REPETITIONS (default 5) sets how often each figure is taken;
# KESTRIX_BENCH_CPUS (default: the last two CPUs) the CPUs it is pinned to;
# KESTRIX_BENCH_MIN_TIME (default 0.2) the seconds each repetition runs at least;
# KESTRIX_BENCH_FILTER (default: all) a Google Benchmark filter.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-release}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
results="$root/bench/results"
mkdir -p "$results"
repetitions="${KESTRIX_BENCH_REPETITIONS:-5}"
cpus_online="$(nproc --all)"  # all of them, also when run under taskset
if [ "$cpus_online" -ge 2 ]; then default_cpus="$((cpus_online - 2)),$((cpus_online - 1))"; else default_cpus=0; fi
cpus="${KESTRIX_BENCH_CPUS:-$default_cpus}"
program="$build/bench/kestrix_bench_all"
if [ ! -x "$program" ]; then
  echo "no kestrix_bench_all in $build/bench" >&2
  exit 1
fi
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$cpus"); else cpus="not pinned (no taskset)"; fi
rm -f "$results"/*.json
echo "== kestrix_bench_all, $repetitions repetitions interleaved, CPUs $cpus" >&2
# Benchmarks with their own repetition count (one pass over a large data set)
# keep it; the others repeat, their runs in random order.
"${pin[@]}" "$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="${KESTRIX_BENCH_MIN_TIME:-0.2}" \
  --benchmark_filter="${KESTRIX_BENCH_FILTER:-.}" \
  --benchmark_out="$results/kestrix_bench_all.json" --benchmark_out_format=json >"$results/kestrix_bench_all.txt" 2>&1 ||
  echo "   kestrix_bench_all failed: see bench/results/kestrix_bench_all.txt" >&2
{
  echo "CPUs: $cpus of $cpus_online, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'); $repetitions repetitions interleaved"
  echo
  python3 "$root/bench/report.py" "$results" "$root/bench/targets.tsv"
} | tee "$results/table.md"
