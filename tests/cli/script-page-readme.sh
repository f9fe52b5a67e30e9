#!/usr/bin/env bash
# Server-script pages (-k asp) with READMEs: rendered by the run and written into the page as
# plain HTML where a static page has them, the rest of the page as without; inert however
# hostile; and kept current by watch mode. Usage: script-page-readme.sh CLI TEMPLATES_DIR
set -uo pipefail
cli=$(realpath "$1") templates=$(realpath "$2")
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"

# The same folders under three names' worth of places: static pages, script pages, and
# script pages without READMEs shown. Each top folder is called "top", as pages name it.
hostile='# Mirror

Say "hi" <script>alert(1)</script> %> <% Response.Write("x") %> <!--#include file="f.txt"-->

`<%= 1 %>` and [a way out](../../../etc/passwd)
'
make_tree() {
    mkdir -p "$1/top/sub"
    printf '%s' "$hostile" >"$1/top/README.md"
    printf 'one' >"$1/top/f.txt"
    printf 'The [file above](../f.txt), "quoted".\n' >"$1/top/sub/README.md"
}
# The page up to the line that opens its table: heading, README and all.
head_of() { sed -n '1,/<table/Ip' "$1"; }
# The README block of a page, from its opening line to the line that closes it.
readme_of() { sed -n '/<div class="readme">/,/<\/div>/p' "$1"; }

for set in default modern; do
    options=(--readme)
    [[ $set == modern ]] && options=(-p "$templates/modern.blp") # its set shows READMEs
    for kind in html asp bare; do make_tree "$scratch/$set-$kind"; done
    "$cli" -q "${options[@]}" "$scratch/$set-html/top" || fail "$set: static run exited $?"
    "$cli" -q "${options[@]}" -k asp "$scratch/$set-asp/top" || fail "$set: script run exited $?"
    bare=()
    if [[ $set == modern ]]; then
        # The modern set shows READMEs on its own: its pages without them come from a copy
        # of the set without its last line, "ReadmeCheck = 1".
        head -n 14 "$templates/modern.blp" >"$scratch/bare.blp"
        cp "$templates/modern_START" "$scratch/bare_START"
        cp "$templates/modern_END" "$scratch/bare_END"
        bare=(-p "$scratch/bare.blp")
    fi
    "$cli" -q "${bare[@]}" -k asp "$scratch/$set-bare/top" || fail "$set: bare script run exited $?"

    for folder in top top/sub; do
        html=$scratch/$set-html/$folder/index.html
        asp=$scratch/$set-asp/$folder/index.asp
        bare_asp=$scratch/$set-bare/$folder/index.asp
        [[ -n $(readme_of "$asp") ]] || fail "$set $folder: no README in the script page"
        # Where a static page has it, as it has it (the ways up lead to script pages).
        [[ $(head_of "$html") == "$(head_of "$asp" | sed 's/index\.asp/index.html/g')" ]] ||
            fail "$set $folder: the script page's README is not the static page's, in its place"
        # The rest of the script page as it is without a README.
        diff <(sed '/<div class="readme">/,/<\/div>/d' "$asp") \
            <(sed '/<div class="readme">/,/<\/div>/d' "$bare_asp") >/dev/null ||
            fail "$set $folder: the script page changed beyond its README"
        # Plain page text before the first script block, nothing in it that ASP would run.
        readme_line=$(grep -n -m1 '<div class="readme">' "$asp" | cut -d: -f1)
        script_line=$(grep -n -m1 '<%' "$asp" | cut -d: -f1)
        ((readme_line < script_line)) || fail "$set $folder: the README is inside the script"
        readme_of "$asp" | grep -qiE '<%|%>|<!--#|<script' &&
            fail "$set $folder: the README holds something a server or browser would run"
    done
    # Its quotes are the page's text, escaped for HTML and never doubled as in a VBScript
    # string literal.
    top_readme=$(readme_of "$scratch/$set-asp/top/index.asp")
    grep -qF 'Say &quot;hi&quot;' <<<"$top_readme" || fail "$set: the README's quotes are not page text"
    grep -qF '""' <<<"$top_readme" && fail "$set: the README's quotes were doubled"
    grep -qF '&lt;%= 1 %&gt;' <<<"$top_readme" || fail "$set: the README's code is not shown as text"
    grep -qF 'etc/passwd' <<<"$top_readme" && fail "$set: a link out of the tree was kept"
    grep -qF 'href="../f.txt"' "$scratch/$set-asp/top/sub/index.asp" ||
        fail "$set: a relative link inside the tree was lost"
done

# A README costs a script page one listing of its folder, not a read of the folders below it:
# on a chain of 30 folders, at most two more getdents64 calls a folder than without.
if command -v strace >/dev/null; then
    chain=$scratch/chain
    mkdir -p "$chain/$(printf 'f/%.0s' $(seq 1 29))"
    printf '# Top\n' >"$chain/README.md"
    listings() {
        strace -f -qq -c -e trace=getdents64 -o "$scratch/trace" "$cli" -q -k asp "$@" "$chain"
        awk '$NF == "getdents64" { print $4 }' "$scratch/trace"
    }
    without=$(listings)
    with=$(listings --readme)
    ((with <= without + 2 * 30)) ||
        fail "a README made the script run list $with folders' worth, against $without without"
    grep -q '<h1>Top</h1>' "$chain/index.asp" || fail "no README on the chain's top page"
fi

# A run over the unchanged tree rewrites no script page.
tree=$scratch/default-asp/top
stamps() { find "$tree" -name index.asp -printf '%p %i %T@\n' | sort; }
before=$(stamps)
"$cli" -q --readme -k asp "$tree" || fail "second script run exited $?"
[[ $before == "$(stamps)" ]] || fail "a run over the unchanged tree rewrote script pages"

# Watch mode writes the script page again when its README changes, as a run would write it.
"$cli" -q --readme -k asp --watch --settle 50 "$tree" 2>"$scratch/watch.err" &
watcher=$!
sleep 1
printf '# Changed while watched\n' >"$tree/sub/README.md"
for _ in $(seq 1 100); do
    grep -q 'Changed while watched' "$tree/sub/index.asp" && break
    sleep 0.1
done
grep -q 'Changed while watched' "$tree/sub/index.asp" || fail "watch mode left the README stale"
sleep 0.5
kill "$watcher"
wait "$watcher" || fail "the watch ended with $?"
watcher=
before=$(stamps)
"$cli" -q --readme -k asp "$tree" || fail "run after the watch exited $?"
[[ $before == "$(stamps)" ]] || fail "a run after the watch wrote other script pages"
exit $status
