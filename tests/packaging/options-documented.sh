#!/usr/bin/env bash
# Every long option that brevlane-cli --help names is described in the OPTIONS section of its
# manual page and offered by the bash completion, and neither names an option the program
# does not have; both --help and the synopsis show the s3:// target.
set -uo pipefail
cli=$1 manual=$2
export BREVLANE_COMPLETION=$(realpath "$3")
helpers=$(realpath "$(dirname "$0")/complete.bash")
status=0

long_options() { grep -oE -- '(^|[^[:alnum:]-])--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u; }
from_help=$("$cli" --help | long_options)
# The manual as a reader sees it: rendered, backspace overstrikes removed.
rendered=$(mandoc -T ascii "$manual" | sed 's/.\x08//g')
section() { sed -n "/^$1/,/^[A-Z]/p" <<<"$rendered"; }
# Option items of OPTIONS start in the first indent column: "     -k, --kind html | asp".
described=$(section OPTIONS | grep -E '^ {5}-' | long_options)
# Examples may show other programs' options (systemctl's); the synopsis shows only ours.
from_manual=$( (section SYNOPSIS && section OPTIONS) | long_options)
from_completion=$(bash -c 'source "$0"; complete_words --' "$helpers" | long_options)

[[ -n $from_help ]] || {
    echo "FAIL: found no options in --help" >&2
    exit 1
}
missing_in() { comm -23 <(echo "$1") <(echo "$2"); }
for option in $(missing_in "$from_help" "$described"); do
    echo "FAIL: $option is not described in the manual page's OPTIONS" >&2
    status=1
done
for option in $(missing_in "$from_help" "$from_completion"); do
    echo "FAIL: the completion does not offer $option" >&2
    status=1
done
for option in $(missing_in "$from_manual" "$from_help"); do
    echo "FAIL: the manual page's synopsis or options name $option, which --help does not" >&2
    status=1
done
for option in $(missing_in "$from_completion" "$from_help"); do
    echo "FAIL: the completion offers $option, which --help does not" >&2
    status=1
done
# Both show the bucket form of the target.
for shown in "--help:$("$cli" --help)" "the manual's synopsis:$(section SYNOPSIS)"; do
    grep -q 's3://BUCKET\[/PREFIX\]' <<<"${shown#*:}" || {
        echo "FAIL: ${shown%%:*} does not show s3://BUCKET[/PREFIX]" >&2
        status=1
    }
done
exit $status
