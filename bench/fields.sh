#!/usr/bin/env bash
# Times the commands by field name on the sample save, each as interleaved
# pairs of whole processes beside cat of the files it names (aim: 1.5):
# --show (as text and as JSON), --diff of two saves (as text and as JSON),
# --check (with the scenario database beside the save; as text and as JSON),
# and --export beside export_floor (the save read and as many bytes as the
# export writes written to a temporary, synced, renamed and the folder
# synced: the export's own syncs).
# Usage: bench/fields.sh [BUILD_DIR]   (default build/default; builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
source "$root/bench/pairs.bash"
veldrin=$build/app/veldrin
sample=$build/sample
for f in "$veldrin" "$build/bench/pairs" "$build/bench/export_floor" "$sample/SAVEGAME.DBS" \
         "$sample/SCENARIO.DBS"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done

# On the disk, not in memory: the export's syncs are part of it.
work=$(mktemp -d "${VELDRIN_BENCH_DIR:-$root/build}/bench-fields.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$sample/SAVEGAME.DBS" OLD.DBS
cp "$sample/SAVEGAME.DBS" "$sample/SCENARIO.DBS" .
# A diff with something to say: every switch on every character.
"$veldrin" SAVEGAME.DBS /ALL > /dev/null 2>&1
rm -f SAVEGAME.DBS.BAK*
lines=$("$veldrin" --diff OLD.DBS SAVEGAME.DBS | wc -l) || true
[ "$lines" -gt 100 ] || { echo "--diff said only $lines lines" >&2; exit 1; }
"$veldrin" --check SAVEGAME.DBS 2>/dev/null ||
  { echo "the changed sample save is not sound" >&2; exit 1; }
"$veldrin" --export SAVEGAME.DBS 1 c.json
json_bytes=$(stat -c %s c.json)
rm c.json

pair_line "--show of a save (per run)" cat 1.5 -- -- \
  "$veldrin" --show SAVEGAME.DBS --vs cat SAVEGAME.DBS
pair_line "--show --json of a save (per run)" cat 1.5 -- -- \
  "$veldrin" --show --json SAVEGAME.DBS --vs cat SAVEGAME.DBS
pair_line "--diff of two saves, $lines lines (per run)" cat 1.5 -- -- \
  "$veldrin" --diff OLD.DBS SAVEGAME.DBS --vs cat OLD.DBS SAVEGAME.DBS
pair_line "--diff --json of two saves, $lines changes (per run)" cat 1.5 -- -- \
  "$veldrin" --diff --json OLD.DBS SAVEGAME.DBS --vs cat OLD.DBS SAVEGAME.DBS
pair_line "--check of a save (per run)" cat 1.5 -- -- \
  "$veldrin" --check SAVEGAME.DBS --vs cat SAVEGAME.DBS
pair_line "--check --json of a save (per run)" cat 1.5 -- -- \
  "$veldrin" --check --json SAVEGAME.DBS --vs cat SAVEGAME.DBS
pair_line "--export of a slot, $json_bytes bytes (per run)" "export_floor" 1.5 -- --remove c.json -- \
  "$veldrin" --export SAVEGAME.DBS 1 c.json --vs "$build/bench/export_floor" SAVEGAME.DBS c.json \
  "$json_bytes"
