#!/usr/bin/env bash
# Runs every benchmark program of a build tree with JSON output into
# bench/results/, then prints one table of figures, floors, ratios and targets.
#   bench/run.sh [build-dir]      (default build-release)
# KESTRIX_BENCH_REPETITIONS (default 3) sets how often each figure is taken;
# the table uses the median.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-release}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
results="$root/bench/results"
mkdir -p "$results"
repetitions="${KESTRIX_BENCH_REPETITIONS:-3}"

shopt -s nullglob
programs=("$build"/bench/*_bench)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no benchmark programs in $build/bench" >&2
  exit 1
fi
rm -f "$results"/*.json
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  echo "== $name" >&2
  # Benchmarks with their own iteration count (one pass over a large data set)
  # keep it; the others repeat and report the median.
  "$program" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=false \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.txt" 2>&1 ||
    echo "   $name failed: see bench/results/$name.txt" >&2
done
python3 "$root/bench/report.py" "$results" "$root/bench/targets.tsv" | tee "$results/table.md"
