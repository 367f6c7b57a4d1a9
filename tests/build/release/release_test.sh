#!/usr/bin/env bash
# One version in every place a user or a packager reads it; manual pages that
# mandoc passes without a warning or a style note; usage texts that fit 80 columns.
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
# The generated page carries the release's date from NEWS.
date=$(grep -m1 -oE "^$version \([0-9]{4}-[0-9]{2}-[0-9]{2}\)" "$src/NEWS" | grep -oE '[0-9]{4}-[0-9-]+')
th=$(grep -m1 '^\.TH' "$src/man/veldrin-json.5")
[ "$th" = ".TH VELDRIN-JSON 5 $date \"veldrin $version\" \"File formats\"" ] \
    || fail "veldrin-json.5: $th (wanted .TH VELDRIN-JSON 5 $date \"veldrin $version\" \"File formats\")"

# --- the manual pages under mandoc -------------------------------------------
# Every page, style notes and warnings alike counted as failures.
if command -v mandoc >/dev/null; then
    pages=0
    for page in "$src"/man/*.[1-9]; do
        pages=$((pages + 1))
        out=$(mandoc -T lint -W style "$page" 2>&1)
        status=$?
        [ -z "$out" ] && [ "$status" -eq 0 ] || fail "mandoc -T lint $(basename "$page") (status $status):"$'\n'"$out"
    done
    [ "$pages" -ge 3 ] || fail "only $pages manual pages in $src/man"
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
