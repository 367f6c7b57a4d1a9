#!/usr/bin/env bash
# Times veldrin --check on the sample save (with its scenario database beside
# it) against reading the same bytes with cat: a check may cost at most twice
# what cat does.
# Usage: bench/check.sh [BUILD_DIR]   (default: build/default; builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
veldrin=$build/app/veldrin
sample=$build/sample
for f in "$veldrin" "$sample/SAVEGAME.DBS" "$sample/SCENARIO.DBS"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$sample/SAVEGAME.DBS" "$sample/SCENARIO.DBS" .
"$veldrin" --check SAVEGAME.DBS 2>/dev/null ||
  { echo "FAIL: the sample save is not sound" >&2; exit 1; }

now() { date +%s%N; }
runs=300
check_loop() { for _ in $(seq "$runs"); do "$veldrin" --check SAVEGAME.DBS 2>/dev/null; done; }
cat_loop() { for _ in $(seq "$runs"); do cat SAVEGAME.DBS; done; }
# The better of three rounds each: the machine is shared.
best() {
  local best=0 start end t
  for _ in 1 2 3; do
    start=$(now); "$@" > /dev/null; end=$(now)
    t=$((end - start))
    if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
t_check=$(best check_loop)
t_cat=$(best cat_loop)
aim=2
ms() { awk -v t="$1" -v n="$runs" 'BEGIN { printf "%.2f", t / n / 1e6 }'; }
ratio=$(awk -v a="$t_check" -v b="$t_cat" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
printf 'BENCH\t--check on the sample save (per run)\t%s ms\tcat %s ms\t%s\t%s\n' \
  "$(ms "$t_check")" "$(ms "$t_cat")" "$ratio" "$aim"
if ! awk -v r="$ratio" -v a="$aim" 'BEGIN { exit !(r <= a) }'; then
  echo "FAIL: --check costs $ratio times cat (aim $aim)" >&2
  exit 1
fi
