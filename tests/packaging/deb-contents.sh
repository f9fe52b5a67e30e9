#!/usr/bin/env bash
# The package's name, control fields and files: where Debian users look for them, with the
# dependencies found in the binaries and the manuals compressed reproducibly.
set -uo pipefail
out=$1 version=$2 has_gui=$3
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

arch=$(dpkg --print-architecture)
deb=$out/brevlane_${version}_${arch}.deb
[[ -f $deb ]] || {
    echo "FAIL: no $deb; found: $(ls "$out")" >&2
    exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == brevlane ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == web ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
# Found by dpkg-shlibdeps in the binaries, so a version bound comes with each.
depends=$(field Depends)
for library in libc6 libstdc++6; do
    [[ $depends =~ (^|, )"$library"\ \(\>=\ [0-9] ]] || fail "Depends lacks $library: '$depends'"
done
if [[ $has_gui == 1 && ! $depends =~ libqt6widgets6 ]]; then
    fail "Depends lacks the Qt libraries of brevlane: '$depends'"
fi
description=$(field Description)
[[ $(wc -l <<<"$description") -ge 3 ]] || fail "no extended description: '$description'"

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')
expect=(
    usr/bin/brevlane-cli
    usr/share/man/man1/brevlane-cli.1.gz
    usr/share/bash-completion/completions/brevlane-cli
    usr/share/doc/brevlane/copyright
    usr/share/doc/brevlane/changelog.gz
    usr/share/brevlane/templates/modern.blp
    usr/share/brevlane/templates/modern_START
    usr/share/brevlane/templates/modern_END
)
gui=(
    usr/bin/brevlane
    usr/share/man/man1/brevlane.1.gz
    usr/share/applications/org.brevlane.Brevlane.desktop
    usr/share/metainfo/org.brevlane.Brevlane.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/brevlane.svg
)
watch=(
    usr/lib/systemd/system/brevlane-watch@.service
    usr/lib/sysusers.d/brevlane.conf
)
# The watch unit comes with the program's --watch, and only with it.
has_watch_unit=0
"$out/root/usr/bin/brevlane-cli" --help | grep -q -- '--watch' && has_watch_unit=1
unexpected=()
if [[ $has_gui == 1 ]]; then expect+=("${gui[@]}"); else unexpected+=("${gui[@]}"); fi
if [[ $has_watch_unit == 1 ]]; then expect+=("${watch[@]}"); else unexpected+=("${watch[@]}"); fi
for path in "${expect[@]}"; do
    grep -qxF "$path" <<<"$files" || fail "package lacks $path"
done
for path in "${unexpected[@]}"; do
    grep -qxF "$path" <<<"$files" && fail "package holds $path without its program"
done
# Everything lives under /usr; nothing under /usr/local or at the top level.
while read -r path; do
    [[ -z $path || $path == usr/* ]] || fail "file outside /usr: $path"
    [[ $path == usr/local/* ]] && fail "file under /usr/local: $path"
done <<<"$files"

# gzip -9n: no stored name (FLG bit 3) and no time stamp, so rebuilds give the same bytes.
for gz in "$out"/root/usr/share/man/man1/*.gz "$out"/root/usr/share/doc/brevlane/changelog.gz; do
    [[ -f $gz ]] || continue
    header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
    [[ ${header:0:4} == 1f8b ]] || fail "$gz is not gzip"
    ((0x${header:6:2} & 8)) && fail "$gz stores its file name"
    [[ ${header:8:8} == 00000000 ]] || fail "$gz stores a time stamp"
    gzip -t "$gz" || fail "$gz does not decompress"
done
zcat "$out/root/usr/share/doc/brevlane/changelog.gz" | head -1 | grep -qF "brevlane ($version)" ||
    fail "the changelog's latest entry is not $version"

for program in "$out"/root/usr/bin/*; do
    file -b "$program" | grep -q ', stripped' || fail "$program is not stripped"
done
exit $status
