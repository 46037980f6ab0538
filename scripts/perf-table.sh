#!/usr/bin/env bash
# Builds the benchmarks, runs every one of them once and writes docs/PERFORMANCE.md: megapixels
# per second for each codec and tool, beside the peer measured in the same program run.
#   scripts/perf-table.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DPIXMILL_BENCH=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
# The JSON stays in the build tree: scripts/perf_table.py can redraw the table from it.
out=$build/perf
mkdir -p "$out"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for program in "$build"/bench/bench_*; do
  name=${program##*/bench_}
  echo "-- $name" >&2
  "$program" --benchmark_format=json --benchmark_min_time=0.5 >"$out/$name.json" 2>"$out/$name.err" ||
    echo "   $name failed: $(tail -n 1 "$out/$name.err")" >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
PIXMILL_BUILD_TYPE=${build_type:-RelWithDebInfo} python3 scripts/perf_table.py "$out" "$load_before" "$load_after" >docs/PERFORMANCE.md
echo "wrote docs/PERFORMANCE.md" >&2
