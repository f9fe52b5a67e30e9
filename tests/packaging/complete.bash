# Sourced by the completion checks: `complete_words WORD...` prints, one a line and sorted, what
# the brevlane-cli completion offers for the last WORD (give '' to complete an empty word).
source /usr/share/bash-completion/bash_completion
source "$BREVLANE_COMPLETION"

complete_words() {
    COMP_WORDS=(brevlane-cli "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _brevlane_cli brevlane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}
