#!/usr/bin/env bash
# The programs start without the terminal library: the editor loads it when it
# takes the screen, so nothing may link it (no NEEDED entry for it or for its
# terminfo part), and tallymar never loads it at all.
#   loaded_libraries_test.sh PROGRAM...
set -uo pipefail
failures=0
for program in "$@"; do
    dynamic=$(readelf -d "$program") || { echo "FAIL: readelf -d $program"; failures=$((failures + 1)); continue; }
    grep -q NEEDED <<< "$dynamic" || { echo "FAIL: $program: readelf shows no NEEDED entry at all"; failures=$((failures + 1)); }
    while read -r line; do
        echo "FAIL: $(basename "$program") links the terminal library: $line"
        failures=$((failures + 1))
    done < <(grep NEEDED <<< "$dynamic" | grep -E 'ncurses|tinfo')
done
[ "$failures" -eq 0 ] || exit 1
echo "loaded libraries: $# programs link no terminal library"
