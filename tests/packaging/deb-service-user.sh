#!/usr/bin/env bash
# The package's postinst makes the watch service's system user from the package's own sysusers
# entry; run here against a fresh unpacked root instead of the machine's user database.
set -uo pipefail
out=$1
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=("$out"/*.deb)
dpkg-deb -e "${deb[0]}" "$work/control"
[[ -x $work/control/postinst ]] || {
    echo "FAIL: the package has no executable postinst" >&2
    exit 1
}

# systemd-sysusers as the postinst calls it, pointed at ROOT.
real=$(command -v systemd-sysusers) || {
    echo "systemd-sysusers is not installed; postinst not run"
    exit 77
}
mkdir "$work/shim"
printf '#!/bin/sh\nexec %q --root="$ROOT" "$@"\n' "$real" >"$work/shim/systemd-sysusers"
chmod +x "$work/shim/systemd-sysusers"

postinst_in_fresh_root() { # ROOT ARGS...
    local root=$1
    shift
    dpkg-deb -x "${deb[0]}" "$root" && mkdir -p "$root/etc"
    ROOT=$root PATH="$work/shim:$PATH" "$work/control/postinst" "$@"
}

postinst_in_fresh_root "$work/configured" configure "" >"$work/log" 2>&1 ||
    fail "postinst configure exits $?: $(cat "$work/log")"
entry=$(grep '^brevlane:' "$work/configured/etc/passwd" 2>/dev/null)
IFS=: read -r name _ uid gid _ home shell <<<"$entry"
[[ $name == brevlane ]] || fail "no user brevlane after configure"
((uid > 0 && uid < 1000)) || fail "brevlane is not a system user: uid '$uid'"
grep -q "^brevlane:x:$gid:" "$work/configured/etc/group" || fail "no group brevlane ($gid)"
[[ $shell == */nologin ]] || fail "brevlane can log in: shell '$shell'"
[[ $home == /nonexistent ]] || fail "brevlane has a home: '$home'"

postinst_in_fresh_root "$work/aborted" abort-upgrade 1.3.0 >"$work/log" 2>&1 ||
    fail "postinst abort-upgrade exits $?: $(cat "$work/log")"
[[ -e $work/aborted/etc/passwd ]] && fail "postinst abort-upgrade made users"
exit $status
