#!/usr/bin/env bash
# What the item list's filter writes to the terminal, per key, over the
# built-in catalogue: a letter typed into the filter or taken back (the rows
# that now match, on the list's lines only) and a move within the matches
# (two lines), each beside a full repaint of the list.
#   bench/item_filter.sh [build-dir] [steps]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
steps=${2:-200}
bench="$build/bench/present_bench"
[ -x "$bench" ] || { echo "no present_bench in $build (build it first)" >&2; exit 1; }

figure() {  # output phase field
  awk -v p="$2" -v f="$3" '$1 == "phase" && $2 == p { for (i = 3; i < NF; i += 2) if ($i == f) print $(i + 1) }' <<<"$1"
}

status=0
# scenario:phase:what:aim
for spec in "filter_type:filter_key:a key typed into the filter:0.6" \
            "filter_move:filter_move:a move within the filter's matches:0.3"; do
  IFS=: read -r scenario phase what aim <<<"$spec"
  out=$("$bench" "$scenario" --steps "$steps")
  full=$(figure "$out" full_repaint bytes)
  step=$(figure "$out" "$phase" per_step)
  if [ -z "$full" ] || [ -z "$step" ]; then
    echo "FAIL: $scenario gave no figures" >&2
    status=1
    continue
  fi
  ratio=$(awk -v m="$step" -v f="$full" 'BEGIN { printf "%.3f", m / f }')
  printf 'BENCH\titem list %s, per key\t%s bytes\tfull repaint %s bytes\t%s\t%s\n' "$what" "$step" \
    "$full" "$ratio" "$aim"
  if ! awk -v r="$ratio" -v a="$aim" 'BEGIN { exit !(r <= a) }'; then
    echo "FAIL: $what costs $ratio of a full repaint (aim $aim)" >&2
    status=1
  fi
done
exit $status
