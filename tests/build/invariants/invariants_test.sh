#!/usr/bin/env bash
# The invariants of HACKING.md, held:
# - a folder includes only itself and the folders below it (the table below);
#   so model/ and commands/ include nothing of toolkit/ or editor/;
# - veldrin_model and veldrin_commands link neither the toolkit nor the editor;
# - only the program's entry (app/) joins the commands and the editor;
# - only the program's entry ends the program: the rest returns its status,
#   but for the fatal paths listed below, which end it from inside;
# - a field's offset, width and sign appear only in the layout;
# - no header of model/ or commands/ declares a mutable global;
#   invariants_test.sh SOURCE_DIR LINKS_FILE
set -uo pipefail
src=$(realpath "$1") links=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each folder of the programs and the project folders it may include.
declare -A may_include=(
    [platform]="platform"
    [common]="common platform"
    [toolkit]="toolkit platform"
    [model]="model common platform"
    [commands]="commands model common platform"
    [editor]="editor model toolkit common platform"
    [report]="report common platform"
    [app]="app commands editor report model toolkit common platform"
)
folders=$(printf '%s\n' "${!may_include[@]}")

checked=0
for folder in "${!may_include[@]}"; do
    while IFS= read -r -d '' file; do
        checked=$((checked + 1))
        while IFS=: read -r line included; do
            target=${included%%/*}
            # Only the project's own folders count; "fmt.h" or <vector> are not ours.
            grep -qxF -- "$target" <<< "$folders" || [ -d "$src/$target" ] || continue
            [[ " ${may_include[$folder]} " == *" $target "* ]] ||
                fail "${file#"$src"/}:$line includes $included: $folder/ may include only ${may_include[$folder]}"
        done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" |
                 sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
    done < <(find "$src/$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done
[ "$checked" -gt 100 ] || fail "only $checked source files were looked at"

# Every folder of programs' sources is in the table: a new one states its place.
for dir in "$src"/*/; do
    name=$(basename "$dir")
    case $name in tests | fuzz | bench | tools | build | data | doc | man | scripts | completion | packaging | cmake) continue ;; esac
    if find "$dir" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) | grep -q .; then
        grep -qxF -- "$name" <<< "$folders" || fail "$name/ holds sources but has no place in the include table"
    fi
done

# The fatal paths: the terminal lost or unusable, Ctrl-C, a signal, the
# toolkit's fatal errors (no memory, a broken allocator) and a field index out
# of range in Validate_Value. Nothing else throws the end or exits.
fatal_paths="platform/program_exit.cpp platform/terminal_display.cpp platform/terminal_restore.cpp
toolkit/window_routines.cpp toolkit/line_input.cpp toolkit/objalloc.cpp editor/field_editor.cpp"
while IFS=: read -r file line _; do
    file=${file#"$src"/}
    grep -qxF -- "$file" <<< "$(tr ' ' '\n' <<< "$fatal_paths")" ||
        fail "$file:$line ends the program from inside; return its status to the program's entry"
done < <(grep -rnE '(end_program|ProgramExit[[:space:]]*\{|\b_?exit|\babort|quick_exit)[[:space:]]*\(' \
             --include='*.cpp' --include='*.h' "$src"/{platform,common,toolkit,model,commands,editor,report} |
         grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' | grep -v 'platform/program_exit.h:')
[ -s "$links" ] || fail "no link list at $links"
while read -r library linked; do
    case $linked in
        toolkit | editor_screens | veldrin) fail "$library links $linked" ;;
    esac
done < "$links"
grep -q '^veldrin_commands veldrin_model$' "$links" || fail "the link list does not show veldrin_commands on the model"

# A field's offset, width and sign appear only in the layout: outside model/,
# the programs' code names no record offset constant (rec::, inv::, pos::;
# tests take them from tests/support/record_offsets.h, which derives them from
# the layout) and reads or writes no record bytes by a number of its own (the
# little-endian accessors of common/bytes.h, which take an offset).
layout_users="commands editor app tools/make_sample_game tools/json_reference"
while IFS=: read -r file line text; do
    fail "${file#"$src"/}:$line names a record offset outside the layout: take the field from model/record_layout.h ($(sed -E 's/^[[:space:]]+//' <<< "$text"))"
done < <(for dir in $layout_users; do
             grep -rnE '\b(rec|inv|pos)::|\b(get|set)_[iu](8|16|32)[[:space:]]*\(' \
                 --include='*.cpp' --include='*.h' "$src/$dir"
         done | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
for dir in $layout_users; do [ -d "$src/$dir" ] || fail "$dir/ is gone: the layout check looks at nothing there"; done

# No mutable global in a header of model/ or commands/: the state they keep is
# a value a caller owns and passes. The reader is first shown a header of
# planted globals beside constants, functions and classes that are none.
globals_reader=$(dirname "$0")/header_globals.py
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
cat > "$planted/planted.h" <<'HEADER'
namespace vd {
extern int planted_extern;
std::FILE* planted_stream = nullptr;
inline std::int16_t planted_switch = 1;
static const char* planted_text = "{";
constexpr const char* kText = "a;{";
const char* const kNames[] = {"a", "b"};
extern const int kFixed;
const std::string& label(int x = 3, std::string s = {});
struct S { static int members; void g() { int local = 1; } };
enum class E : int { a, b };
}
HEADER
found=$(python3 "$globals_reader" "$planted/planted.h" | sed -E 's/.*:([0-9]+): .*/\1/' | tr '\n' ' ')
[ "$found" = "2 3 4 5 " ] || fail "the globals reader found lines '$found' of the planted header, not '2 3 4 5 '"
while IFS= read -r line; do
    fail "${line#"$src"/}: a mutable global in a header; make it a value its owner passes"
done < <(find "$src/model" "$src/commands" -name '*.h' -print0 | xargs -0 python3 "$globals_reader")

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "invariants: $checked files, includes and links run one way, record offsets only in the layout, no mutable global in a header of model/ or commands/"
