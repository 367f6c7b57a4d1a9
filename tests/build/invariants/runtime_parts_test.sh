#!/usr/bin/env bash
# The programs carry no stream or locale part of the C++ runtime and no
# std::filesystem: those bring the runtime's whole locale machinery with them
# (a third of the program's size, half its relocations at every start, some
# fifty symbols bound before main), for nothing either program needs.
#   runtime_parts_test.sh PROGRAM...
set -uo pipefail
failures=0
pattern='std::locale|std::ios_base|std::basic_i?o?fstream|std::basic_i?o?stringstream|std::basic_istream|std::basic_ostream|std::filesystem::'
for program in "$@"; do
    symbols=$(nm -C "$program") || { echo "FAIL: nm $program"; failures=$((failures + 1)); continue; }
    found=$(grep -E "$pattern" <<< "$symbols" | head -5)
    if [ -n "$found" ]; then
        echo "FAIL: $(basename "$program") carries stream, locale or filesystem parts of the runtime:"
        echo "$found"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "runtime parts: $# programs carry no streams, locales or filesystem"
