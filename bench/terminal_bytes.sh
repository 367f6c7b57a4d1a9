#!/usr/bin/env bash
# What the terminal display writes through a pseudo-terminal: the bytes of a
# full 80 x 25 repaint and of one highlight move (which must stay under 5 % of
# the repaint), and, with valgrind installed, the instructions one move costs
# from the key's arrival to the presented frame.
#   bench/terminal_bytes.sh [build-dir] [steps]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
steps=${2:-200}

if [ ! -x "$build/bench/present_bench" ]; then
  [ "$build" = build/default ] || { echo "no present_bench in $build (build it first)" >&2; exit 1; }
  cmake --preset default >/dev/null
  cmake --build --preset default --target present_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
fi
bench="$build/bench/present_bench"

figure() {  # scenario phase field
  awk -v p="$2" -v f="$3" '$1 == "phase" && $2 == p { for (i = 3; i < NF; i += 2) if ($i == f) print $(i + 1) }' <<<"$1"
}

status=0
for scenario in field_highlight list_line; do
  out=$("$bench" "$scenario" --steps "$steps")
  full=$(figure "$out" full_repaint bytes)
  move=$(figure "$out" highlight_move per_step)
  percent=$(awk -v m="$move" -v f="$full" 'BEGIN { printf "%.1f", 100 * m / f }')
  # A field move redraws two fields, a list move two lines of the list.
  aim=0.15
  [ "$scenario" = field_highlight ] && aim=0.05
  printf 'BENCH\t%s: highlight move\t%s bytes\tfull repaint %s bytes\t%s\t%s\n' "$scenario" \
    "$move" "$full" "$(awk -v m="$move" -v f="$full" 'BEGIN { printf "%.3f", m / f }')" "$aim"
  if [ "$scenario" = field_highlight ] && ! awk -v p="$percent" 'BEGIN { exit !(p < 5) }'; then
    echo "FAIL: a highlight move costs $percent % of a full repaint (limit 5 %)" >&2
    status=1
  fi
done

# The selection list itself: a line move, a move past the bottom (a scroll and
# two lines, the walk to the bottom line spread over the steps) and PgDn.
# Aims: a move redraws two lines, a scroll a few, a page the list but never
# more than the whole screen.
declare -A list_step list_aim=([highlight_move]=0.15 [scroll_move]=0.25 [page_down]=1)
for spec in list_move:highlight_move list_scroll:scroll_move list_pgdn:page_down; do
  scenario=${spec%%:*}
  phase=${spec#*:}
  out=$("$bench" "$scenario" --steps "$steps")
  full=$(figure "$out" full_repaint bytes)
  list_step[$phase]=$(figure "$out" "$phase" per_step)
  printf 'BENCH\t%s: %s\t%s bytes\tfull repaint %s bytes\t%s\t%s\n' "$scenario" "$phase" \
    "${list_step[$phase]}" "$full" \
    "$(awk -v m="${list_step[$phase]}" -v f="$full" 'BEGIN { printf "%.3f", m / f }')" \
    "${list_aim[$phase]}"
done
if ! awk -v s="${list_step[scroll_move]}" -v p="${list_step[page_down]}" 'BEGIN { exit !(2 * s < p) }'; then
  echo "FAIL: a scroll by one line costs ${list_step[scroll_move]} bytes, half a page or more" >&2
  status=1
fi

# The statistics screen itself: a move redraws the previous and the current
# field, two labels and values of at most 20 cells each; a repaint of either
# field or of the screen would cost far more than 200 bytes.
out=$("$bench" statistics_move --steps "$steps")
full=$(figure "$out" full_repaint bytes)
move=$(figure "$out" highlight_move per_step)
printf 'BENCH\tstatistics_move: highlight move\t%s bytes\tfull repaint %s bytes\t%s\t0.1\n' "$move" \
  "$full" "$(awk -v m="$move" -v f="$full" 'BEGIN { printf "%.3f", m / f }')"
if ! awk -v m="$move" 'BEGIN { exit !(m < 200) }'; then
  echo "FAIL: a highlight move on the statistics screen costs $move bytes (limit 200)" >&2
  status=1
fi

if command -v valgrind >/dev/null; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  calls=50
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$dir/cg.%p" \
    "$bench" field_highlight --steps "$calls" >/dev/null 2>"$dir/valgrind.log"
  total=$(grep -h '^summary:\|^totals:' "$dir"/cg.* | awk '{ if ($2 > max) max = $2 } END { print max + 0 }')
  # No floor to compare with: a budget, what a move cost when it was made
  # fast, with room for the machines' differences.
  budget=200000
  per_move=$((total / calls))
  printf 'BENCH\thighlight move, key to presented frame (callgrind, %d moves)\t%d instructions\tbudget %d instructions\t%s\t1\n' \
    "$calls" "$per_move" "$budget" "$(awk -v m="$per_move" -v b="$budget" 'BEGIN { printf "%.2f", m / b }')"
else
  echo "valgrind not installed: no instruction count"
fi
exit $status
