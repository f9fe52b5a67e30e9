#!/usr/bin/env bash
# What the bash completion offers, on a small tree: options, kinds, folders for FOLDER, files
# for the file options.
set -uo pipefail
export BREVLANE_COMPLETION=$(realpath "$1")
helpers=$(realpath "$(dirname "$0")/complete.bash")
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site/sub" "$work/site/space dir"
touch "$work/site/page.blp" "$work/site/notes.txt"
cd "$work/site"

check() { # WANT WORDS...
    local want=$1
    shift
    local got
    got=$(bash -c 'source "$0"; complete_words "$@"' "$helpers" "$@" 2>&1)
    if [[ $got != "$want" ]]; then
        echo "FAIL: brevlane-cli $* <TAB> offered [${got//$'\n'/, }], want [${want//$'\n'/, }]" >&2
        status=1
    fi
}
nl=$'\n'
check "--kind" --ki
check "--no-date${nl}--no-size" --no-
check "asp${nl}html" -k ''
check "html" --kind h
check "asp" --kind=a
check "space dir${nl}sub" ''
check "sub" -q su
check "notes.txt${nl}page.blp${nl}space dir${nl}sub" --log ''
check "page.blp" -p pa
check "" --name ''
check "--watch" --wa
check "" --watch --settle ''
check "sub" --watch --settle 500 su
exit $status
