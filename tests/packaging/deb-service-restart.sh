#!/usr/bin/env bash
# The package's maintainer scripts restart running brevlane-watch@ instances on an upgrade and
# stop them on a removal, through Debian's deb-systemd-invoke. Run in a mount namespace of its
# own where /run/systemd/system exists, with systemctl and deb-systemd-invoke replaced by
# recorders, so nothing on this machine is touched.
set -uo pipefail
if [[ ${1:-} != --inner ]]; then
    command -v unshare >/dev/null || { echo "unshare missing"; exit 77; }
    exec unshare -m "$0" --inner "$@"
fi
shift
out=$1
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mount --make-rprivate / 2>/dev/null
mount -t tmpfs tmpfs /run || { echo "cannot mount a private /run"; exit 77; }
mkdir -p /run/systemd/system
deb=("$out"/*.deb)
dpkg-deb -e "${deb[0]}" "$work/control"
mkdir "$work/shim"
for tool in systemctl deb-systemd-invoke systemd-sysusers; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/calls" >"$work/shim/$tool"
    chmod +x "$work/shim/$tool"
done

calls_of() { # SCRIPT ARGS...
    rm -f "$work/calls"
    local script=$1
    shift
    [[ -x $work/control/$script ]] || { fail "the package has no executable $script"; return; }
    PATH="$work/shim:$PATH" "$work/control/$script" "$@" >"$work/log" 2>&1 ||
        fail "$script $* exits $?: $(cat "$work/log")"
    grep -v '^systemd-sysusers' "$work/calls" 2>/dev/null | tr '\n' ';'
}

got=$(calls_of postinst configure 1.3.0)
[[ $got == "systemctl --system daemon-reload;deb-systemd-invoke try-restart brevlane-watch@*.service;" ]] ||
    fail "postinst on an upgrade: $got"
got=$(calls_of postinst configure "")
[[ $got == "systemctl --system daemon-reload;" ]] || fail "postinst on a first install: $got"
got=$(calls_of prerm remove)
[[ $got == "deb-systemd-invoke stop brevlane-watch@*.service;" ]] || fail "prerm remove: $got"
got=$(calls_of prerm upgrade 1.5.0)
[[ -z $got ]] || fail "prerm upgrade: $got"
got=$(calls_of postrm remove)
[[ $got == "systemctl --system daemon-reload;" ]] || fail "postrm remove: $got"
exit $status
