#!/usr/bin/env bash
# One version in every place a user or a packager reads it; manual pages that
# mandoc passes without a warning; usage texts that fit 80 columns.
#   release_test.sh SOURCE_DIR VERSION VELDRIN TALLYMAR
set -uo pipefail
src=$1 version=$2 veldrin=$3 tallymar=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- the version -------------------------------------------------------------
[ "$("$veldrin" --version)" = "veldrin $version" ] || fail "veldrin --version: $("$veldrin" --version)"
[ "$("$tallymar" --version)" = "tallymar $version" ] || fail "tallymar --version: $("$tallymar" --version)"
grep -m1 -E '^[0-9]+\.[0-9]+\.[0-9]+ \(' "$src/NEWS" | grep -q "^$version (" \
    || fail "the newest entry of NEWS is not $version: $(grep -m1 -E '^[0-9]+\.[0-9]+' "$src/NEWS")"
for page in veldrin tallymar; do
    th=$(grep -m1 '^\.TH' "$src/man/$page.1")
    upper=$(tr '[:lower:]' '[:upper:]' <<< "$page")
    # .TH NAME 1 YYYY-MM-DD "program version" "User Commands"
    [[ "$th" =~ ^\.TH\ $upper\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"$page\ $version\"\ \"User\ Commands\"$ ]] \
        || fail "$page.1: $th (wanted .TH $upper 1 YYYY-MM-DD \"$page $version\" \"User Commands\")"
done

# --- the manual pages under mandoc -------------------------------------------
if command -v mandoc >/dev/null; then
    for page in veldrin tallymar; do
        out=$(mandoc -T lint -W style "$src/man/$page.1" 2>&1) || true
        [ -z "$out" ] || fail "mandoc -T lint $page.1:"$'\n'"$out"
    done
    mandoc_checked=1
else
    echo "mandoc is not installed (scripts/ensure-deps installs it): the pages were not linted"
    mandoc_checked=0
fi

# --- the usage texts ---------------------------------------------------------
help=$("$veldrin" --help)
wide=$(awk 'length > 80 { print length ": " $0 }' <<< "$help")
[ -z "$wide" ] || fail "veldrin --help has lines over 80 columns:"$'\n'"$wide"
[ "$(tail -n 1 <<< "$help")" = "See veldrin(1)." ] || fail "veldrin --help ends with: $(tail -n 1 <<< "$help")"
help=$("$tallymar" --help)
wide=$(awk 'length > 80 { print length ": " $0 }' <<< "$help")
[ -z "$wide" ] || fail "tallymar --help has lines over 80 columns:"$'\n'"$wide"
[ "$(tail -n 1 <<< "$help")" = "See tallymar(1)." ] || fail "tallymar --help ends with: $(tail -n 1 <<< "$help")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
[ "$mandoc_checked" = 1 ] || exit 77
echo "release: all checks passed"
