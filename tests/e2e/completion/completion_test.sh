#!/usr/bin/env bash
# The bash completion of veldrin and tallymar, as bash calls it: each case sets
# the words of a command line and compares what the completion offers. Then a
# drift guard: every command of the table of commands by field name and every
# option its usage line names, every option `veldrin --help` prints and every
# switch `/?` lists must be offered. Last, a real interactive bash and zsh in
# tmux take Tab.
#   completion_test.sh SOURCE_DIR VELDRIN TALLYMAR COMMAND_ROWS
set -uo pipefail
src=$(realpath "$1") veldrin=$(realpath "$2") tallymar=$(realpath "$3") rows=$(realpath "$4")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'tmux -L "vd-completion-$$" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
touch SAVEGAME.DBS PARTY4.DBS hero.json HERO.CHR notes.txt SAVEGAME.DBS.BAK SAVEGAME.DBS.BAK.2
mkdir games

# shellcheck source=/dev/null
source "$src/completion/veldrin.bash"
# shellcheck source=/dev/null
source "$src/completion/tallymar.bash"
# The completion asks the program for the keys of --set and --get.
veldrin() { "$veldrin" "$@"; }

# offered LINE: what the completion offers for LINE, the cursor at its end,
# sorted, one a line. Words are split as bash splits them (at blanks, and
# around the = of COMP_WORDBREAKS).
offered() {
    local line=$1 word
    local -a words=()
    local rest=${line//=/ = }
    read -ra words <<< "$rest"
    [[ "$line" == *' ' ]] && words+=("")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    case "${words[0]}" in
        veldrin) _veldrin 2>/dev/null ;;
        tallymar) _tallymar 2>/dev/null ;;
    esac
    for word in "${COMPREPLY[@]}"; do printf '%s\n' "$word"; done | sort -u
}

# expect LINE WORD...: the completion offers exactly these words.
expect() {
    local line=$1 got want
    shift
    got=$(offered "$line" | tr '\n' ' ')
    want=
    [ $# -gt 0 ] && want=$(printf '%s\n' "$@" | sort -u | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "'$line': offered [$got], expected [$want]"
}

# expect_has LINE WORD...: the completion offers at least these words.
expect_has() {
    local line=$1 got w
    shift
    got=$(offered "$line")
    for w in "$@"; do
        grep -qxF -- "$w" <<< "$got" || fail "'$line': '$w' not offered (offered: $(tr '\n' ' ' <<< "$got"))"
    done
}

# --- cases: a table of command lines and what they offer --------------------
all_files=(HERO.CHR PARTY4.DBS SAVEGAME.DBS SAVEGAME.DBS.BAK SAVEGAME.DBS.BAK.2 games hero.json notes.txt)
expect 'veldrin --d' --diff --dry-run
expect 'veldrin --s' --show --set
expect 'veldrin --sh' --show
expect 'veldrin --ve' --version
expect 'veldrin /' '/?'
expect 'veldrin S' SAVEGAME.DBS SAVEGAME.DBS.BAK SAVEGAME.DBS.BAK.2
expect 'veldrin ' "${all_files[@]}"
expect 'veldrin SAVEGAME.DBS /H' /HEAL
expect 'veldrin SAVEGAME.DBS /R' /RECHARGE /RESIST
expect 'veldrin SAVEGAME.DBS /HEAL /S' /SKILL /SPELLS
expect 'veldrin SAVEGAME.DBS /O' /ONLY=
expect 'veldrin SAVEGAME.DBS /#' /#=
expect 'veldrin SAVEGAME.DBS /ONLY=' # the slots are typed
expect 'veldrin SAVEGAME.DBS /ONLY=2,' #
expect 'veldrin SAVEGAME.DBS /#=3 /CU' /CURE
expect 'veldrin *.DBS /P' /P
expect 'veldrin --diff SAVEGAME.DBS.BAK S' SAVEGAME.DBS SAVEGAME.DBS.BAK SAVEGAME.DBS.BAK.2
expect 'veldrin --diff SAVEGAME.DBS.BAK SAVEGAME.DBS ' 1 2 3 4 5 6
expect 'veldrin --diff --json SAVEGAME.DBS.BAK SAVEGAME.DBS ' 1 2 3 4 5 6
expect 'veldrin --diff -' --json -q --brief --
expect 'veldrin --diff -- -x ' "${all_files[@]}"
expect 'veldrin --diff A B 1 ' #
expect 'veldrin --show ' "${all_files[@]}"
expect 'veldrin --show --' --json --
expect 'veldrin --show --json SAVEGAME.DBS ' 1 2 3 4 5 6
expect 'veldrin --check --json HERO.CHR ' 1 2 3 4 5 6
expect 'veldrin --check -' --json --
expect 'veldrin --export SAVEGAME.DBS ' 1 2 3 4 5 6
expect 'veldrin --export SAVEGAME.DBS 2 ' games hero.json
expect 'veldrin --import SAVEGAME.DBS 2 H' HERO.CHR
expect 'veldrin --import SAVEGAME.DBS 2 HERO.CHR ' #
expect 'veldrin --set -' --dry-run --
expect 'veldrin --set ' "${all_files[@]}"
expect 'veldrin --set --dry-run SAVEGAME.DBS ' 1 2 3 4 5 6
expect 'veldrin --set SAVEGAME.DBS 2 stren' strength=
expect 'veldrin --set SAVEGAME.DBS 2 items[3].ch' 'items[3].charges='
expect 'veldrin --set SAVEGAME.DBS 2 strength=18 position.fa' position.facing= position.facing_name=
expect 'veldrin --set SAVEGAME.DBS 2 race_name=' #
expect 'veldrin --set SAVEGAME.DBS 2 race_name=D' #
expect 'veldrin --get -' --json --keys --
expect 'veldrin --get --json SAVEGAME.DBS ' 1 2 3 4 5 6
expect 'veldrin --get SAVEGAME.DBS 2 strength race_' race_name
expect_has 'veldrin --get SAVEGAME.DBS 2 spells[9' 'spells[9]' 'spells[90]' 'spells[95]'
expect 'veldrin --restore SAVE' SAVEGAME.DBS SAVEGAME.DBS.BAK SAVEGAME.DBS.BAK.2
expect 'veldrin --restore SAVEGAME.DBS ' 0 2
expect 'veldrin --restore PARTY4.DBS ' 0 1 2 3 4
expect 'veldrin --dry-run SAVEGAME.DBS /A' /ALL /ATTRIB
expect 'veldrin --help ' #
expect 'veldrin -- ' "${all_files[@]}"
expect 'veldrin -- SAVEGAME.DBS /HE' /HEAL
expect 'tallymar -' -h --help --version
expect 'tallymar --help ' #

# --- drift guard: what the programs print, the completion offers ------------
row_count=0
while IFS=$'\t' read -r command usage; do
    row_count=$((row_count + 1))
    offered 'veldrin -' | grep -qxF -- "$command" \
        || fail "the command $command is not offered"
    for option in $(grep -oE '\[--?[a-zA-Z][a-zA-Z-]*\]' <<< "${usage#* "$command"}" | tr -d '[]'); do
        offered "veldrin $command -" | grep -qxF -- "$option" \
            || fail "$command takes $option ($usage), which the completion does not offer"
    done
done < <("$rows")
[ "$row_count" -gt 0 ] || fail "the drift guard read no command"
help=$("$veldrin" --help 2>&1 </dev/null)
[ -n "$help" ] || fail "veldrin --help printed nothing"
offered_options=$(
    offered 'veldrin -'
    for command in $(offered 'veldrin -'); do offered "veldrin $command -"; done
)
for option in $(grep -oE '(^|[][ (,|])--?[a-zA-Z][a-zA-Z-]*' <<< "$help" | sed 's/^[][ (,|]//' | sort -u); do
    grep -qxF -- "$option" <<< "$offered_options" \
        || fail "veldrin --help prints $option, which the completion does not offer"
done
usage=$(cd "$work" && printf 'y' | "$veldrin" '/?' 2>/dev/null)
offered_switches=$(offered 'veldrin SAVEGAME.DBS /')
# The switch lines of /?: a name, blanks, "- " and what it does.
for name in $(grep -oE '^[A-Za-z#=?]+ +- ' <<< "$usage" | awk '{ print $1 }'); do
    name=/$(tr '[:lower:]' '[:upper:]' <<< "${name%\?}")
    grep -qxF -- "$name" <<< "$offered_switches" \
        || fail "veldrin /? lists $name, which the completion does not offer"
done
grep -qx /HEAL <<< "$offered_switches" || fail "the drift guard read no switch"
for option in $("$tallymar" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
    offered 'tallymar -' | grep -qxF -- "$option" || fail "tallymar --help prints $option, not offered"
done

# --- a real bash: Tab in a terminal -----------------------------------------
if command -v tmux >/dev/null; then
    mkdir -p bin && ln -sf "$veldrin" bin/veldrin
    tmux -L "vd-completion-$$" -f /dev/null new-session -d -x 100 -y 20 \
        "env -i HOME=$work HISTFILE=/dev/null TERM=xterm PATH=$work/bin:/usr/bin:/bin PS1='$ ' bash --norc --noprofile -i"
    pane() { tmux -L "vd-completion-$$" capture-pane -p; }
    keys() { tmux -L "vd-completion-$$" send-keys "$@"; }
    until_shown() {  # waits up to 5 s for a line matching $1
        local i
        for i in $(seq 50); do pane | grep -qE -- "$1" && return 0; sleep 0.1; done
        fail "the terminal never showed /$1/: $(pane | grep -v '^$' | tail -n 3)"
        return 1
    }
    keys "cd $work && source $src/completion/veldrin.bash && echo ready" Enter
    until_shown '^ready'
    keys 'veldrin --sh' Tab
    until_shown '^\$ veldrin --show ?$'
    keys C-u 'veldrin SAVEGAME.DBS /HE' Tab
    until_shown '^\$ veldrin SAVEGAME.DBS /HEAL ?$'
    keys C-u 'veldrin SAVEGAME.DBS /ON' Tab '2'
    until_shown '^\$ veldrin SAVEGAME.DBS /ONLY=2$'
    keys C-u 'veldrin --set SAVEGAME.DBS 2 items[3].cha' Tab
    until_shown '^\$ veldrin --set SAVEGAME.DBS 2 items\[3\]\.charges=$'
    # zsh, with its own completion system loading the functions by #compdef.
    if command -v zsh >/dev/null; then
        tmux -L "vd-completion-$$" new-window -t 0 -k \
            "env -i HOME=$work HISTFILE=/dev/null TERM=xterm PATH=$work/bin:/usr/bin:/bin zsh -f -i"
        keys "PS1='%% '; fpath=($src/completion \$fpath); autoload -Uz compinit; compinit -u -D; cd $work; echo ready" Enter
        until_shown '^ready'
        keys 'veldrin --sh' Tab
        until_shown '^% veldrin --show ?$'
        keys C-u 'veldrin SAVEGAME.DBS /HE' Tab
        until_shown '^% veldrin SAVEGAME.DBS /HEAL ?$'
        keys C-u 'veldrin --export SAVEGAME.DBS 2 h' Tab
        until_shown '^% veldrin --export SAVEGAME.DBS 2 hero.json ?$'
        keys C-u 'veldrin --diff --json SAVEGAME.DBS.BAK SAVEGAME.DBS ' Tab
        until_shown '^[1-6] +[1-6] +[1-6]'
        keys C-u 'veldrin --set --dry-run SAVEGAME.DBS ' Tab
        until_shown '^[1-6] +[1-6] +[1-6]'
        keys C-u 'veldrin --g' Tab
        until_shown '^% veldrin --get ?$'
        keys C-u 'veldrin --set SAVEGAME.DBS 2 stren' Tab
        until_shown '^% veldrin --set SAVEGAME.DBS 2 strength=$'
        keys C-u 'veldrin --get SAVEGAME.DBS 2 items[3].char' Tab
        until_shown '^% veldrin --get SAVEGAME.DBS 2 items\[3\]\.charges ?$'
        keys C-u 'veldrin --dry-run SAVEGAME.DBS /IDE' Tab
        until_shown '^% veldrin --dry-run SAVEGAME.DBS /IDENTIFY ?$'
        keys C-u 'tallymar --v' Tab
        until_shown '^% tallymar --version ?$'
    else
        echo "no zsh: its completion is left untried"
    fi
else
    echo "no tmux: the interactive cases are left out"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "completion: all cases passed"
