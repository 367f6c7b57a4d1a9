#!/usr/bin/env bash
# The write commands under injected faults (tests/e2e/faults): how many system
# calls of their write paths were walked, how many faults were made there and
# after how many everything held (the original kept, no failure reported as
# success, the next run whole); and how many saves by the game during the copy
# survived. Every fault must be survived: the aim of each line is a ratio of 1
# (or 0 for what was lost).
# Usage: bench/faults.sh [BUILD_DIR]   (default: build/default; builds the walker when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
walker=$build/tests/e2e/faults/e2e_faults_tests
if [ ! -x "$walker" ]; then
  cmake --build "$build" -j 4 --target e2e_faults_tests >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shards=4
start=$(date +%s%N)
pids=()
for i in $(seq 0 $((shards - 1))); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i VD_FAULT_COUNTS="$work/counts.$i" \
    "$walker" >"$work/log.$i" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { failed=1; echo "shard $i failed:"; grep -E 'Failure|FAILED|: ' "$work/log.$i" | head -20; }
done
end=$(date +%s%N)
cat "$work"/counts.* >"$work/counts" 2>/dev/null || true

# walk: points faults survivors over every command; race: points and saves kept.
read -r points faults survivors < <(awk -F'\t' '$1 !~ /^race:/ { p += $2; f += $3; s += $4 }
  END { printf "%d %d %d\n", p, f, s }' "$work/counts")
read -r race_points race_kept < <(awk -F'\t' '$1 ~ /^race:/ { p += $2; s += $4 }
  END { printf "%d %d\n", p, s }' "$work/counts")
commands=$(awk -F'\t' '$1 !~ /^race:/' "$work/counts" | wc -l)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

printf 'BENCH\tfaults made over %s walks, per one survived\t%s faults\t%s survivors\t%s\t1\n' \
  "$commands" "$faults" "$survivors" "$(ratio "$faults" "$survivors")"
printf 'BENCH\tsystem calls walked, per fault made there (each met at least one)\t%s points\t%s faults\t%s\t1\n' \
  "$points" "$faults" "$(ratio "$points" "$faults")"
printf 'BENCH\tsaves by the game during the copy lost, per save made\t%s lost\t%s saves\t%s\t0\n' \
  "$((race_points - race_kept))" "$race_points" "$(ratio "$((race_points - race_kept))" "$race_points")"
printf 'note: the walk took %s s in %s shards\n' "$(( (end - start) / 1000000000 ))" "$shards"

[ "$failed" -eq 0 ] && [ "$faults" -gt 0 ] && [ "$faults" -eq "$survivors" ] &&
  [ "$race_points" -eq "$race_kept" ]
