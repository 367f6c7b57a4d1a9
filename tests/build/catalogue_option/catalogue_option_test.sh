#!/usr/bin/env bash
# catalogue_option_test.sh SOURCE_DIR SAMPLE_SCENARIO WORK_DIR CMAKE
# Configures the project in WORK_DIR against a copy of the sample database
# with item 5 renamed, builds the catalogue and its table test, and checks
# that the row comes from the copy; then that a missing database stops the
# configure and a short one the build, each saying why.
set -euo pipefail
src=$1 sample=$2 work=$3 cmake=$4
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
database=$work/SCENARIO.DBS
cp "$sample" "$database"
# Item 5's name: 22 bytes at 896 + 72 * 5.
printf 'Blade of Testing\0\0\0\0\0\0' |
  dd of="$database" bs=1 seek=1256 conv=notrunc status=none
[ "$(wc -c < "$database")" -eq "$(wc -c < "$sample")" ] || fail "the copy changed length"

build=$work/build
"$cmake" -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DVELDRIN_SCENARIO_FILE="$database" > "$work/configure.log" || {
  cat "$work/configure.log"; fail "configure with another database"; }
"$cmake" --build "$build" -j 2 --target unit_catalogue_table_tests > "$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log"; fail "build with another database"; }
grep -q '"BLADE =/TESTING' "$build/model/item_catalogue_rows.cpp" ||
  fail "item 5's row does not come from the other database"
"$build/tests/unit/catalogue/unit_catalogue_table_tests" --gtest_brief=1 ||
  fail "the built catalogue differs from its database"

if "$cmake" -S "$src" -B "$build" -DVELDRIN_SCENARIO_FILE="$work/NONE.DBS" \
     > "$work/missing.log" 2>&1; then
  fail "configure went on without a database"
fi
grep -q "no scenario database at" "$work/missing.log" ||
  { cat "$work/missing.log"; fail "the missing database was not named"; }

head -c 42007 "$database" > "$work/SHORT.DBS"
"$cmake" -S "$src" -B "$build" -DVELDRIN_SCENARIO_FILE="$work/SHORT.DBS" > /dev/null
if "$cmake" --build "$build" -j 2 --target model_items > "$work/short.log" 2>&1; then
  fail "the build went on with a short database"
fi
grep -q "SHORT.DBS holds no whole record for item 570" "$work/short.log" ||
  { tail -n 20 "$work/short.log"; fail "the short database was not named"; }
rm -rf "$work"
echo "catalogue option: ok"
