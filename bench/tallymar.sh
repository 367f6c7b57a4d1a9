#!/usr/bin/env bash
# Times tallymar on the sample scenario database beside cat of that database,
# as interleaved pairs of whole processes (aim: 1.5).
# Usage: bench/tallymar.sh [BUILD_DIR]   (default build/default; builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
source "$root/bench/pairs.bash"
tallymar=$build/app/tallymar
sample=$build/sample
[ -x "$tallymar" ] || { echo "no tallymar in $build (build it first)" >&2; exit 1; }
[ -f "$sample/SCENARIO.DBS" ] || { echo "no $sample/SCENARIO.DBS (build sample_scenario)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sample/SCENARIO.DBS" "$work/"
cd "$work"
"$tallymar" > report.txt
echo "report: $(wc -c < report.txt) bytes, $(wc -l < report.txt) lines"
pair_line "tallymar on the sample (per run)" "cat of its database" 1.5 -- -- \
  "$tallymar" --vs cat SCENARIO.DBS
