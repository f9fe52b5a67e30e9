#!/usr/bin/env bash
# The unpacked package's programs, on their own: brevlane-cli's help, version and pages on a
# small tree; brevlane, where the package has it, starting far enough to say that it needs a
# desktop session (so its libraries were found).
set -uo pipefail
root=$1 version=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
cli=$root/usr/bin/brevlane-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --help >"$work/help" 2>&1 || fail "--help exits $?"
grep -q '^Usage: brevlane-cli' "$work/help" || fail "--help prints: $(cat "$work/help")"
[[ $("$cli" --version) == "brevlane-cli $version" ]] || fail "--version prints: $("$cli" --version)"

tree=$work/tree
mkdir -p "$tree/docs/old" "$tree/empty"
printf 'hello' >"$tree/docs/readme.txt"
printf 'x' >"$tree/top.txt"
"$cli" -q "$tree" >"$work/run" 2>&1 || fail "a run exits $?: $(cat "$work/run")"
[[ -s $work/run ]] && fail "-q printed: $(cat "$work/run")"
for folder in "" docs/ docs/old/ empty/; do
    [[ -f $tree/${folder}index.html ]] || fail "no page in '$folder'"
done
grep -qiF 'href="readme.txt"' "$tree/docs/index.html" || fail "docs page lacks readme.txt"
grep -qiF 'href="old/index.html"' "$tree/docs/index.html" || fail "docs page lacks its subfolder"
grep -qiF 'href="top.txt"' "$tree/index.html" || fail "top page lacks top.txt"
gui=$root/usr/bin/brevlane
if [[ -e $gui ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" >"$work/gui" 2>&1
    code=$?
    ((code == 2)) || fail "brevlane without a display exits $code: $(cat "$work/gui")"
    grep -q 'brevlane-cli' "$work/gui" || fail "brevlane without a display says: $(cat "$work/gui")"
fi
exit $status
