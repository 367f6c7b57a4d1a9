# bash completion for veldrin                               -*- shell-script -*-
# Installed as share/bash-completion/completions/veldrin; it needs nothing of
# the bash-completion package, so that it can also be sourced by hand.

# The options `veldrin --help` lists; tests/e2e/completion checks that none is
# missing here.
_veldrin_options='-h --help --version --diff --show --export --import --dry-run --check --restore --watch --set --get'
# Batch switches as /? lists them, by their full names, and the listing.
_veldrin_switches='/ALL /ATTRIB /CURE /HEAL /IDENTIFY /SKILL /RECHARGE /SPELLS /RESIST /#= /ONLY= /P'
_veldrin_slots='1 2 3 4 5 6'

# Replies with the words of $1 that start with the word being completed.
_veldrin_words() {
    local IFS=$' \t\n'
    COMPREPLY+=($(compgen -W "$1" -- "$cur"))
}

# Replies with file names (and folders to go into) that start with the word.
_veldrin_files() {
    local IFS=$'\n' pattern=${1:-}
    compopt -o filenames 2>/dev/null
    if [ -n "$pattern" ]; then
        COMPREPLY+=($(compgen -d -- "$cur"))
        COMPREPLY+=($(compgen -f -X "!$pattern" -- "$cur"))
    else
        COMPREPLY+=($(compgen -f -- "$cur"))
    fi
}

# The copies --restore can put back: the numbers of SAVE.BAK (0) .. SAVE.BAK.4.
_veldrin_copies() {
    local save=$1 n numbers=
    [ -f "$save.BAK" ] && numbers=0
    for n in 1 2 3 4; do
        [ -f "$save.BAK.$n" ] && numbers+=" $n"
    done
    [ -n "$numbers" ] || numbers='0 1 2 3 4'
    _veldrin_words "$numbers"
}

# The keys of --set (with their "=", the value typed after it) and --get, as
# the program lists them.
_veldrin_keys() {
    local program=${COMP_WORDS[0]} suffix=${1:-} key
    local IFS=$'\n'
    for key in $(compgen -W "$("$program" --get --keys 2>/dev/null)" -- "$cur"); do
        COMPREPLY+=("$key$suffix")
    done
    if [ -n "$suffix" ]; then compopt -o nospace 2>/dev/null; fi
    return 0
}

# Batch switches; a switch ending in = takes its value without a space.
_veldrin_switch_words() {
    _veldrin_words "$_veldrin_switches"
    case "${COMPREPLY[*]}" in *=) compopt -o nospace 2>/dev/null ;; esac
}

_veldrin() {
    COMPREPLY=()
    # The word up to the cursor as typed: COMP_WORDS splits /#=3 and /ONLY=2,5
    # at the equals sign.
    local line=${COMP_LINE:0:$COMP_POINT}
    local cur=${COMP_WORDS[COMP_CWORD]}
    case "$cur" in
        =* | *=*) case "$line" in */ONLY=* | *"/#="* | */only=*) return 0 ;; esac ;;
    esac
    case "${COMP_WORDS[COMP_CWORD - 1]:-}" in
        = | *=) return 0 ;;  # the value of /#=, /ONLY= or KEY=: typed
    esac

    # The words before the one being completed, less the program's name.
    local -a args=("${COMP_WORDS[@]:1:COMP_CWORD-1}")
    local command=${args[0]:-}
    if [ ${#args[@]} -eq 0 ]; then
        case "$cur" in
            -*) _veldrin_words "$_veldrin_options" ;;
            /*) _veldrin_words '/?' ;;
            *) _veldrin_files ;;
        esac
        return 0
    fi

    # The arguments of the command after its own switches.
    local -a operands=()
    local a ended=
    for a in "${args[@]:1}"; do
        if [ -z "$ended" ] && [ "$a" = -- ]; then ended=1; continue; fi
        if [ -z "$ended" ] && [[ "$a" == -* ]]; then continue; fi
        operands+=("$a")
    done
    local n=${#operands[@]}
    if [[ "$cur" == -* ]] && [ -z "$ended" ]; then
        case "$command" in
            --diff) _veldrin_words '--json -q --brief --' ;;
            --show | --check | --watch | --import | --dry-run | --restore) _veldrin_words '--json --' ;;
            --export) _veldrin_words '--' ;;
            --set) _veldrin_words '--dry-run --' ;;
            --get) _veldrin_words '--json --keys --' ;;
        esac
        return 0
    fi
    case "$command" in
        --diff)
            if [ "$n" -lt 2 ]; then _veldrin_files; elif [ "$n" -eq 2 ]; then _veldrin_words "$_veldrin_slots"; fi ;;
        --show | --check)
            if [ "$n" -eq 0 ]; then _veldrin_files; elif [ "$n" -eq 1 ]; then _veldrin_words "$_veldrin_slots"; fi ;;
        --export)
            case $n in
                0) _veldrin_files ;;
                1) _veldrin_words "$_veldrin_slots" ;;
                2) _veldrin_files '*.[jJ][sS][oO][nN]' ;;
            esac ;;
        --import)
            case $n in
                0 | 2) _veldrin_files ;;
                1) _veldrin_words "$_veldrin_slots" ;;
            esac ;;
        --set | --get)
            case $n in
                0) _veldrin_files ;;
                1) _veldrin_words "$_veldrin_slots" ;;
                *) if [ "$command" = --set ]; then _veldrin_keys =; else _veldrin_keys; fi ;;
            esac ;;
        --restore)
            case $n in
                0) _veldrin_files ;;
                1) _veldrin_copies "${operands[0]}" ;;
            esac ;;
        --dry-run)
            if [ "$n" -eq 0 ]; then _veldrin_files; else _veldrin_switch_words; fi ;;
        --watch)
            if [ "$n" -eq 0 ]; then _veldrin_files; fi ;;
        -h | --help | --version | /?*) ;;
        --)
            # `--` ends the options: a save file named like one, then switches.
            if [ ${#args[@]} -eq 1 ]; then _veldrin_files; else _veldrin_switch_words; fi ;;
        *)
            # A save file (or a file specification for /P), then switches.
            _veldrin_switch_words ;;
    esac
    return 0
}

complete -F _veldrin veldrin
