#!/usr/bin/env bash
# Counts (with strace, so exactly) the system calls of a batch run that
# changes the sample save, beside those of its floor (fsync_floor: the least a
# safe batch run must do), the calls that each listed file adds to a listing
# (aside from the writes of its lines and the allocator's calls, which come by
# the stream's buffer and the heap), and how many times a listing reads its
# folder.
# Usage: bench/system_calls.sh [BUILD_DIR]   (default: build/default; builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
source "$root/bench/pairs.bash"
veldrin=$build/app/veldrin
floor_program=$build/bench/fsync_floor
sample=$build/sample/SAVEGAME.DBS
for f in "$veldrin" "$floor_program" "$sample"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done
command -v strace >/dev/null || "$root/scripts/ensure-deps" strace
command -v strace >/dev/null || { echo "strace is needed to count system calls" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 42008 /dev/zero > SCENARIO.GLD

cp "$sample" SAVEGAME.DBS
system_calls batch "$veldrin" SAVEGAME.DBS /ALL
cmp -s "$sample" SAVEGAME.DBS && { echo "the batch run changed nothing" >&2; exit 1; }
rm -f SAVEGAME.DBS*
cp "$sample" SAVEGAME.DBS
system_calls floor "$floor_program" SAVEGAME.DBS
rm -f SAVEGAME.DBS*
# Beyond the floor's calls, a batch run makes about 50 that the floor leaves
# out on purpose: the scenario database looked up (a folder scan when its
# name is not found as typed) and opened; the save found by its DOS name,
# told from the database, opened without waiting on a FIFO and locked; the
# folder read once for what killed runs left; the five copies' names looked
# at before any moves, the copy made with the save's owner and mode; the
# lease taken and let go; the name checked and the bytes compared before the
# write, read back after it; the summary on standard error. The aim is that
# budget (2.3 times the floor's count): a call more is a regression to explain.
printf 'BENCH\t%s\t%d calls\tfsync_floor %d calls\t%s\t2.3\t-\n' \
  "system calls of a batch /ALL changing the sample" "$batch" "$floor" \
  "$(awk -v a="$batch" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"

# saves DIR COUNT: COUNT copies of the sample save in DIR.
saves() {
  mkdir "$1"
  head -c 42008 /dev/zero > "$1/SCENARIO.GLD"
  for _ in $(seq "$2"); do cat "$sample"; done |
    split -b "$(stat -c %s "$sample")" -a 5 -d --additional-suffix=.DBS - "$1/S"
}
saves hundred 100
saves two_hundred 200
# Folders of saves that last changed a while ago, as a player's are: a folder
# that changed in the last seconds is read again at every lookup, since the
# file system's clock may not yet show a change made meanwhile.
touch -d '1 hour ago' hundred two_hundred
cd hundred && system_calls of_100 --files-only "$veldrin" '*.DBS' /P && cd ..
cd two_hundred && system_calls of_200 --files-only "$veldrin" '*.DBS' /P && cd ..
printf 'BENCH\t%s\t%s calls\t-\t%s\t5\t-\n' \
  "system calls a listed file adds to a listing (output and memory aside)" \
  "$(awk -v a="$of_100" -v b="$of_200" 'BEGIN { printf "%.2f", (b - a) / 100 }')" \
  "$(awk -v a="$of_100" -v b="$of_200" 'BEGIN { printf "%.2f", (b - a) / 100 }')"

trace=$work/listing.trace
(cd hundred && strace -qq -o "$trace" -e trace=openat,open "$veldrin" '*.DBS' /P >/dev/null 2>&1)
scans=$(grep -c 'O_DIRECTORY' "$trace")
printf 'BENCH\t%s\t%d scans\t-\t%d\t1\t-\n' "folder scans of a listing of 100 saves" "$scans" "$scans"
