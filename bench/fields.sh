#!/usr/bin/env bash
# Times veldrin --diff and --show on the sample save beside cat of the same
# files, per run, and prints how many times slower veldrin is (aim: 2).
# Usage: bench/fields.sh [BUILD_DIR] [RUNS]   (default build/default, 300 runs; builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-300}
veldrin=$build/app/veldrin
sample=$build/sample/SAVEGAME.DBS
for f in "$veldrin" "$sample"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$sample" OLD.DBS
cp "$sample" SAVEGAME.DBS
head -c 42008 /dev/zero > SCENARIO.GLD
# A diff with something to say: every switch on every character.
"$veldrin" SAVEGAME.DBS /ALL > /dev/null 2>&1
lines=$("$veldrin" --diff OLD.DBS SAVEGAME.DBS | wc -l) || true
[ "$lines" -gt 100 ] || { echo "--diff said only $lines lines" >&2; exit 1; }

now() { date +%s%N; }
time_runs() {  # command...: nanoseconds per run
  local start end
  start=$(now)
  for ((i = 0; i < runs; i++)); do "$@" > /dev/null || true; done
  end=$(now)
  echo $(((end - start) / runs))
}
report() {  # label, program ns, floor ns
  awk -v what="$1" -v a="$2" -v b="$3" 'BEGIN {
    printf "BENCH\t%s\t%.2f ms\tcat %.2f ms\t%.2f\t2\n", what, a / 1e6, b / 1e6, (b > 0 ? a / b : 0) }'
}

time_runs cat OLD.DBS SAVEGAME.DBS > /dev/null  # warm the caches
t_diff=$(time_runs "$veldrin" --diff OLD.DBS SAVEGAME.DBS)
t_cat2=$(time_runs cat OLD.DBS SAVEGAME.DBS)
t_show=$(time_runs "$veldrin" --show SAVEGAME.DBS)
t_cat1=$(time_runs cat SAVEGAME.DBS)
echo "--diff prints $lines lines; $runs runs each"
report "--diff of two saves ($lines lines), per run" "$t_diff" "$t_cat2"
report "--show of a save, per run" "$t_show" "$t_cat1"
ratio_over() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > 2 * b) }'; }
if ratio_over "$t_diff" "$t_cat2" || ratio_over "$t_show" "$t_cat1"; then exit 1; fi
