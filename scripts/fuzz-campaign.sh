#!/usr/bin/env bash
# A fuzzing campaign: every target of a fuzz build for SECONDS each, JOBS targets at a time.
# libFuzzer runs in fork mode, so one crash does not end a target's run; the grown corpus and
# the crashing inputs stay under BUILD_DIR/campaign/<name>/ (copy a crash into
# fuzz/corpus/<name>/ once it is fixed, so every smoke replays it).
#   scripts/fuzz-campaign.sh [BUILD_DIR] [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-1200}
jobs=${3:-2}

run_target() {
  local target=$1 name=${1##*/fuzz_}
  local dir=$build/campaign/$name
  mkdir -p "$dir/corpus" "$dir/crashes"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$target" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/crashes/" "$dir/corpus" "${seeds[@]}" \
    >"$dir/log" 2>&1 || true
  local crashes
  crashes=$(find "$dir/crashes" -type f | wc -l)
  echo "-- $name: $(grep -o '#[0-9]*' "$dir/log" | tail -n 1 | tr -d '#') runs, $crashes crashing inputs"
}

for target in "$build"/fuzz/fuzz_*; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done
  run_target "$target" &
done
wait
