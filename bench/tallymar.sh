#!/usr/bin/env bash
# Times tallymar on the sample scenario database beside `cat` of the same
# report, both to /dev/null, and prints how many times slower tallymar is.
# Usage: bench/tallymar.sh [BUILD_DIR] [RUNS]   (default build/default, 300 runs)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
runs=${2:-300}
tallymar=$(realpath "$build/app/tallymar")
sample="$build/sample"
[ -x "$tallymar" ] || { echo "no tallymar in $build (build it first)" >&2; exit 1; }
[ -f "$sample/SCENARIO.DBS" ] || { echo "no $sample/SCENARIO.DBS (build sample_scenario)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sample/SCENARIO.DBS" "$work/"
cd "$work"
"$tallymar" > report.txt

now() { date +%s%N; }
time_runs() {  # command...
    local start end
    start=$(now)
    for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
    end=$(now)
    echo $(((end - start) / runs / 1000))
}

time_runs "$tallymar" > /dev/null  # warm the caches
t_report=$(time_runs "$tallymar")
t_cat=$(time_runs cat report.txt)
echo "report: $(wc -c < report.txt) bytes, $(wc -l < report.txt) lines, $runs runs each"
echo "tallymar: ${t_report} us a run"
echo "cat:      ${t_cat} us a run"
awk -v a="$t_report" -v b="$t_cat" \
  'BEGIN { printf "BENCH\ttallymar on the sample, per run\t%d us\tcat of its output %d us\t%.2f\t3\n", a, b, a / b }'
