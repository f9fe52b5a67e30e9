#!/usr/bin/env bash
# Real runs of brevlane-cli with --checksums sha256 (and --json, --readme) on a tree of
# hostile names, checked with coreutils' own sha256sum; and watch mode keeping one folder's
# SHA256SUMS right after a change. Usage: checksums-and-readme.sh CLI TEMPLATES_DIR
set -uo pipefail
cli=$(realpath "$1") templates=$(realpath "$2")
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
export XDG_CACHE_HOME=$scratch/cache
cache=$XDG_CACHE_HOME/brevlane/sha256-digests
run() { "$cli" -q --json --readme --checksums sha256 -p "$templates/modern.blp" "$@"; }

# Every SHA256SUMS of the tree checks out, and names exactly the regular files the page lists
# (not the run's own files, not links, not what the ignore rules leave out).
check_sums() {
    local tree=$1 sums folder expected listed
    while IFS= read -r -d '' sums; do
        folder=$(dirname "$sums")
        (cd "$folder" && sha256sum -c --quiet --strict SHA256SUMS) ||
            fail "sha256sum -c in $folder"
        expected=$(find "$folder" -maxdepth 1 -type f ! -name index.html ! -name index.json \
            ! -name SHA256SUMS ! -name .brevlaneignore ! -name '*.secret' -printf . | wc -c)
        listed=$(grep -c '' "$sums")
        [[ $expected == "$listed" ]] || fail "$sums has $listed lines for $expected files"
    done < <(find "$tree" -name SHA256SUMS -print0)
}
# The run's own files as they stand: inode, size and modification time.
own_files() { find "$1" \( -name 'index.*' -o -name SHA256SUMS \) -printf '%p %i %s %T@\n' | sort; }

tree=$scratch/tree
mkdir -p "$tree/sub dir/deeper" "$tree/empty"
cd "$tree" || exit 1
printf 'one\n' >a.txt
printf 'two' >"sp ace.txt"
printf 'three' >"$(printf 'new\nline')"
printf 'four' >'back\slash'
printf 'five' >"$(printf 'not-utf8-\xff\xfe')"
printf 'six' >-
printf 'seven' >'sub dir/x'
printf 'eight' >'sub dir/deeper/y\z'
printf 'hidden' >private.secret
printf '*.secret\n' >.brevlaneignore
printf '# Title\n' >README.md
ln -s a.txt link
# Files a second old or more are remembered by the cache.
sleep 1.1

run "$tree" || fail "first run exited $?"
check_sums "$tree"
[[ ! -e $tree/empty/SHA256SUMS ]] || fail "a folder without files got a SHA256SUMS"
grep -q '"sha256": "' "$tree/index.json" || fail "no sha256 in the listing"
grep -q "title=\"SHA-256: $(sha256sum a.txt | cut -c1-64)\"" "$tree/index.html" ||
    fail "no digest tooltip on the page"
grep -q 'secret' "$tree/SHA256SUMS" && fail "an excluded file is in SHA256SUMS"

# A run over the unchanged tree rewrites nothing, from the first run on.
before=$(own_files "$tree")
run "$tree" || fail "second run exited $?"
[[ $before == "$(own_files "$tree")" ]] || fail "a run over the unchanged tree rewrote files"

# Content changed, size and modification time put back: the change time still tells.
cp -p a.txt "$scratch/a.ref"
printf 'ONE\n' >a.txt
touch -r "$scratch/a.ref" a.txt
run "$tree" || fail "run after touch -r exited $?"
check_sums "$tree"

# A damaged cache is not trusted: the run hashes again and replaces it.
sleep 1.1
printf 'not a cache' >"$cache"
printf 'TWO' >"sp ace.txt"
touch -r "$scratch/a.ref" "sp ace.txt"
run "$tree" || fail "run with a damaged cache exited $?"
check_sums "$tree"
grep -q 'not a cache' "$cache" && fail "the damaged cache was kept"

# Two runs sharing the cache at once: both right, and the cache keeps what both hashed.
for name in left right; do
    mkdir -p "$scratch/$name"
    for i in $(seq 1 40); do printf '%s %s' "$name" "$i" >"$scratch/$name/f$i"; done
done
rm -rf "$XDG_CACHE_HOME"
sleep 1.1
run "$scratch/left" && run "$scratch/right" # one entry size, from the cache file's growth
one=$(stat -c %s "$cache")
rm -rf "$XDG_CACHE_HOME"
run "$scratch/left"
left=$(stat -c %s "$cache")
entry=$(((one - left) / 40))
rm -rf "$XDG_CACHE_HOME" "$scratch"/{left,right}/{index.*,SHA256SUMS}
run "$scratch/left" &
first=$!
run "$scratch/right" || fail "a run sharing the cache exited $?"
wait "$first" || fail "a run sharing the cache exited $?"
check_sums "$scratch/left"
check_sums "$scratch/right"
[[ $(stat -c %s "$cache") == "$one" ]] ||
    fail "the shared cache lost entries ($(stat -c %s "$cache") bytes, not $one; $entry an entry)"

# A SHA256SUMS this program did not write (a mirror's, signed upstream) is never replaced;
# the files beside it still get their digests on the page.
upstream=$scratch/upstream
mkdir -p "$upstream/release"
printf 'iso' >"$upstream/release/d.iso"
(cd "$upstream/release" && sha256sum d.iso >SHA256SUMS && echo '# signed upstream' >>SHA256SUMS)
cp "$upstream/release/SHA256SUMS" "$scratch/upstream.sums"
run "$upstream" || fail "a run over a mirror's own SHA256SUMS exited $?"
cmp -s "$scratch/upstream.sums" "$upstream/release/SHA256SUMS" ||
    fail "a SHA256SUMS this program did not write was replaced"
grep -q "title=\"SHA-256: $(sha256sum "$upstream/release/d.iso" | cut -c1-64)\"" \
    "$upstream/release/index.html" || fail "no digest beside a mirror's own SHA256SUMS"

# Watch mode: one file changed, that folder's SHA256SUMS is right again.
"$cli" -q --json --readme --checksums sha256 -p "$templates/modern.blp" --watch --settle 50 \
    "$tree" 2>"$scratch/watch.err" &
watcher=$!
sleep 1
printf 'SEVEN, longer' >"$tree/sub dir/x"
want=$(sha256sum "$tree/sub dir/x" | cut -c1-64)
for _ in $(seq 1 100); do
    grep -q "^$want  x\$" "$tree/sub dir/SHA256SUMS" && break
    sleep 0.1
done
grep -q "^$want  x\$" "$tree/sub dir/SHA256SUMS" || fail "watch mode left SHA256SUMS stale"
check_sums "$tree"
kill "$watcher"
wait "$watcher" || fail "the watch ended with $?"
watcher=
exit $status
