#!/usr/bin/env bash
# Times veldrin's batch mode and its position listing:
# - a batch /ALL run that changes the sample save, beside the least such a run
#   must do to keep the file safe (fsync_floor: the copy, the directory and the
#   write, each synced); the save is put back before every run of either;
# - the listing of 1000 saves beside cat of the same files;
# - the listing's cost per file at 10000 saves over its cost per file at 1000,
#   which stays near 1 while the listing's work grows with the files alone.
# Usage: bench/batch_mode.sh [BUILD_DIR]   (default: build/default; builds nothing)
# The files go under build/ (on the disk, for the syncs; 250 MB for a while),
# or under $VELDRIN_BENCH_DIR when it is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
veldrin=$build/app/veldrin
floor_program=$build/bench/fsync_floor
sample=$build/sample/SAVEGAME.DBS
for f in "$veldrin" "$floor_program" "$sample"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done

# On the disk, not in memory: the syncs are what the batch line is about.
work=$(mktemp -d "${VELDRIN_BENCH_DIR:-$root/build}/bench-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 42008 /dev/zero > SCENARIO.GLD   # outside the *.DBS listing

now() { date +%s%N; }
# elapsed COMMAND...: runs the command and prints the nanoseconds it took.
elapsed() {
  local start end
  start=$(now)
  "$@" > /dev/null
  end=$(now)
  echo $((end - start))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
ms() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f", t / n / 1e6 }'; }
# report LABEL PROGRAM_NS FLOOR_NAME FLOOR_NS REPETITIONS AIM
report() {
  printf 'BENCH\t%s\t%s ms\t%s %s ms\t%s\t%s\n' "$1" "$(ms "$2" "$5")" "$3" "$(ms "$4" "$5")" \
    "$(ratio "$2" "$4")" "$6"
}

runs=100
batch_loop() {
  for _ in $(seq "$runs"); do cp "$sample" SAVEGAME.DBS && "$veldrin" SAVEGAME.DBS /ALL 2>/dev/null; done
}
floor_loop() {
  for _ in $(seq "$runs"); do cp "$sample" SAVEGAME.DBS && "$floor_program" SAVEGAME.DBS; done
}
cp "$sample" SAVEGAME.DBS
"$veldrin" SAVEGAME.DBS /ALL > /dev/null 2>&1
cmp -s "$sample" SAVEGAME.DBS && { echo "the batch run changed nothing" >&2; exit 1; }
t_batch=$(elapsed batch_loop)
t_floor=$(elapsed floor_loop)
report "batch /ALL changing the sample (per run)" "$t_batch" "copy+dir+write synced" "$t_floor" \
  "$runs" 2
rm -f SAVEGAME.DBS*

# saves DIR COUNT: COUNT copies of the sample save in DIR, made by one process.
saves() {
  mkdir "$1"
  head -c 42008 /dev/zero > "$1/SCENARIO.GLD"
  for _ in $(seq "$2"); do cat "$sample"; done |
    split -b "$(stat -c %s "$sample")" -a 5 -d --additional-suffix=.DBS - "$1/S"
}
# listing DIR COUNT REPETITIONS: nanoseconds per listing (its lines checked first).
listing() {
  local lines
  lines=$(cd "$1" && "$veldrin" '*.DBS' /P | grep -c '^File=')
  [ "$lines" -eq "$2" ] || { echo "listing gave $lines lines, not $2" >&2; exit 1; }
  list_loop() { for _ in $(seq "$3"); do (cd "$1" && "$veldrin" '*.DBS' /P); done; }
  echo $(($(elapsed list_loop "$@") / $3))
}
cat_all() { for _ in $(seq "$2"); do (cd "$1" && cat ./*.DBS); done; }

saves small 1000
saves large 10000
t_small=$(listing small 1000 20)
t_cat=$(($(elapsed cat_all small 20) / 20))
report "listing of 1000 saves (per listing)" "$t_small" cat "$t_cat" 1 1.5
t_large=$(listing large 10000 3)
per_small=$(awk -v t="$t_small" 'BEGIN { printf "%.2f", t / 1000 / 1000 }')
per_large=$(awk -v t="$t_large" 'BEGIN { printf "%.2f", t / 10000 / 1000 }')
printf 'BENCH\t%s\t%s us a file\t%s %s us a file\t%s\t%s\n' "listing of 10000 saves" \
  "$per_large" "listing of 1000" "$per_small" \
  "$(awk -v a="$t_large" -v b="$t_small" 'BEGIN { printf "%.2f", a / 10 / b }')" 1.3
