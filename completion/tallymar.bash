# bash completion for tallymar                              -*- shell-script -*-
# Installed as share/bash-completion/completions/tallymar.

_tallymar() {
    COMPREPLY=()
    local IFS=$' \t\n' cur=${COMP_WORDS[COMP_CWORD]}
    # The report takes no arguments; only the first may be an option.
    [ "$COMP_CWORD" -eq 1 ] && COMPREPLY=($(compgen -W '-h --help --version' -- "$cur"))
    return 0
}

complete -F _tallymar tallymar
