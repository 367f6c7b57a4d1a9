#!/usr/bin/env bash
# Times veldrin's batch mode and its position listing, each as interleaved
# pairs of whole processes beside its floor:
# - a batch /ALL and a batch /HEAL run that change the sample save, beside the
#   least such a run must do to keep the file safe (fsync_floor: the copy
#   synced and renamed, the folder and the write synced); before every run of
#   either the save is put back and its copies removed, outside the timed part;
# - the listing of 1000 saves beside cat of the same files;
# - the listing's cost per file at 10000 saves over its cost per file at 1000,
#   which stays near 1 while the listing's work grows with the files alone.
# Usage: bench/batch_mode.sh [BUILD_DIR]   (default: build/default; builds nothing)
# The files go under build/ (on the disk, for the syncs; 250 MB for a while),
# or under $VELDRIN_BENCH_DIR when it is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
source "$root/bench/pairs.bash"
veldrin=$build/app/veldrin
floor_program=$build/bench/fsync_floor
sample=$build/sample/SAVEGAME.DBS
for f in "$veldrin" "$floor_program" "$build/bench/pairs" "$sample"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done

# On the disk, not in memory: the syncs are what the batch line is about.
work=$(mktemp -d "${VELDRIN_BENCH_DIR:-$root/build}/bench-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 42008 /dev/zero > SCENARIO.GLD   # outside the *.DBS listing
cp "$sample" ORIGINAL

cp ORIGINAL SAVEGAME.DBS
"$veldrin" SAVEGAME.DBS /ALL > /dev/null 2>&1
cmp -s ORIGINAL SAVEGAME.DBS && { echo "the batch run changed nothing" >&2; exit 1; }
put_back=(--copy ORIGINAL SAVEGAME.DBS)
for copy in SAVEGAME.DBS.BAK SAVEGAME.DBS.BAK.{1,2,3,4}; do put_back+=(--remove "$copy"); done
for switch in /ALL /HEAL; do
  pair_line "batch $switch changing the sample (per run)" "fsync_floor" 1.25 -- "${put_back[@]}" -- \
    "$veldrin" SAVEGAME.DBS "$switch" --vs "$floor_program" SAVEGAME.DBS
done
rm -f SAVEGAME.DBS*

# saves DIR COUNT: COUNT copies of the sample save in DIR, made by one process.
saves() {
  mkdir "$1"
  head -c 42008 /dev/zero > "$1/SCENARIO.GLD"
  for _ in $(seq "$2"); do cat "$sample"; done |
    split -b "$(stat -c %s "$sample")" -a 5 -d --additional-suffix=.DBS - "$1/S"
}
# check_listing DIR COUNT: the listing in DIR gives a line for each save.
check_listing() {
  local lines
  lines=$(cd "$1" && "$veldrin" '*.DBS' /P | grep -c '^File=')
  [ "$lines" -eq "$2" ] || { echo "listing gave $lines lines, not $2" >&2; exit 1; }
}

saves small 1000
saves large 10000
touch -d '1 hour ago' small large  # folders that last changed a while ago, as a player's are
check_listing small 1000
check_listing large 10000
(cd small && pair_line "listing of 1000 saves (per listing)" cat 1.5 -- -n 101 -- \
  "$veldrin" '*.DBS' /P --vs cat ./*.DBS)
# A tenth of the pairs' ratio: the cost per file at 10000 over that at 1000.
ratio_line=$(pair_line "listing of 10000 saves, per file over 1000" "listing of 1000" 1.3 0.1 -- \
  -n 21 -w 1 -- "$veldrin" 'large/*.DBS' /P --vs "$veldrin" 'small/*.DBS' /P)
awk -F'\t' -v OFS='\t' '{ $2 = "listing of 10000 saves, per file over 1000 (per listing)"; print }' \
  <<<"$ratio_line"
