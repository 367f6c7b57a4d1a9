#!/usr/bin/env bash
# A game that honours no lock saves its file in place every 1 to 5 ms while
# batch /ALL runs, one after another, change the same file (game_race). The
# check before the write and the write lie under a write lease, which holds
# the game's open back; where no lease can be had they still lie side by
# side, and a save made in the instant between them is written over and
# cannot be seen: the lines are how many game saves were lost per run (aim:
# at most 1 in 1000)
# and how many runs claimed their write while a save was lost under them
# (aim: none; a run that finds the file not as it wrote it says so).
# Usage: bench/game_race.sh [BUILD_DIR]   (default: build/default; builds nothing)
# $VELDRIN_RACE_RUNS sets the runs (default 3000); the file lies under build/
# (on the disk, for the syncs), or under $VELDRIN_BENCH_DIR when it is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
veldrin=$build/app/veldrin
race=$build/bench/game_race
sample=$build/sample/SAVEGAME.DBS
for f in "$veldrin" "$race" "$sample"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done
runs=${VELDRIN_RACE_RUNS:-3000}

work=$(mktemp -d "${VELDRIN_BENCH_DIR:-$root/build}/bench-race.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$("$race" "$veldrin" "$sample" "$work" "$runs")
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$out"; }
lost=$(value lost)
false_claims=$(value false_claims)
saves=$(value saves)
claimed=$(value claimed)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

printf 'BENCH\tgame saves lost beside %s batch runs, per run\t%s lost\t%s runs\t%s\t0.001\n' \
  "$runs" "$lost" "$runs" "$(ratio "$lost" "$runs")"
printf 'BENCH\truns that claimed their write while a game save was lost under them\t%s\t-\t%s\t0\n' \
  "$false_claims" "$false_claims"
printf 'note: %s game saves; %s of %s runs wrote, the others found the file saved meanwhile\n' \
  "$saves" "$claimed" "$runs"
