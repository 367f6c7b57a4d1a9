#!/usr/bin/env bash
# Times veldrin's batch mode on the sample save and the position listing over
# 1000 save files, each beside the floor of reading the same bytes with cat.
# Usage: bench/batch_mode.sh [BUILD_DIR]   (default: build/default; builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
veldrin=$build/editor/veldrin
sample=$build/sample/SAVEGAME.DBS
for f in "$veldrin" "$sample"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 42008 /dev/zero > SCENARIO.GLD   # outside the *.DBS listing

now() { date +%s%N; }
# elapsed NAME COMMAND...: runs the command and prints the nanoseconds it took.
elapsed() {
  local start end
  start=$(now)
  "$@" > /dev/null
  end=$(now)
  echo $((end - start))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
report() {  # label, program ns, floor ns, repetitions
  local ms floor
  ms=$(awk -v t="$2" -v n="$4" 'BEGIN { printf "%.2f", t / n / 1e6 }')
  floor=$(awk -v t="$3" -v n="$4" 'BEGIN { printf "%.2f", t / n / 1e6 }')
  printf 'BENCH\t%s\t%s ms\tcat %s ms\t%s\n' "$1" "$ms" "$floor" "$(ratio "$2" "$3")"
}

runs=200
cp "$sample" SAVEGAME.DBS
batch_loop() { for _ in $(seq "$runs"); do "$veldrin" SAVEGAME.DBS /ALL; done; }
cat_loop() { for _ in $(seq "$runs"); do cat SAVEGAME.DBS; done; }
t_batch=$(elapsed batch_loop)
t_cat=$(elapsed cat_loop)
report "batch /ALL on the sample (per run)" "$t_batch" "$t_cat" "$runs"

mkdir listing && cd listing
head -c 42008 /dev/zero > SCENARIO.GLD
for i in $(seq -w 1 1000); do cp "$sample" "S$i.DBS"; done
reps=5
list_loop() { for _ in $(seq "$reps"); do "$veldrin" '*.DBS' /P; done; }
cat_all() { for _ in $(seq "$reps"); do cat ./*.DBS; done; }
lines=$("$veldrin" '*.DBS' /P | grep -c '^File=')
[ "$lines" -eq 1000 ] || { echo "listing gave $lines lines, not 1000" >&2; exit 1; }
t_list=$(elapsed list_loop)
t_cat=$(elapsed cat_all)
report "listing of 1000 saves (per listing)" "$t_list" "$t_cat" "$reps"
