#!/usr/bin/env bash
# The watch unit, as systemd reads it: systemd-analyze verify, and systemd-analyze security for
# the confinement it promises, in a root holding the unit and the program it runs.
# Exits 77 (skipped) where the machine has no systemd-analyze.
set -uo pipefail
unit=$1 cli=$2
command -v systemd-analyze >/dev/null || {
    echo "systemd-analyze is not installed; unit not verified"
    exit 77
}
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
units=$root/usr/lib/systemd/system
mkdir -p "$root/usr/bin" "$units"
cp "$cli" "$root/usr/bin/brevlane-cli"
cp "$unit" "$units/"
instance=brevlane-watch@srv-www.service

# The units it is ordered against are not in this root; they are not ours to check.
systemd-analyze verify --man=no --recursive-errors=no --root="$root" "$units/${unit##*/}" ||
    fail "systemd-analyze verify"

# Exposure is systemd's 0-10 figure times ten; 15 leaves room for small changes, not for
# dropping the sandbox.
assessment=$(systemd-analyze security --offline=yes --root="$root" --threshold=15 \
    --json=pretty --no-pager "$instance") || fail "exposure above 1.5"
for setting in User=/DynamicUser= NoNewPrivileges= ProtectSystem= PrivateTmp= \
    CapabilityBoundingSet=~CAP_SYS_ADMIN PrivateNetwork= ProtectKernelModules=; do
    # Each entry of the pretty JSON holds '"set" : true,' a line above '"name" : "...",'.
    awk -v name="\"$setting\"" '{ value = $3; sub(/,$/, "", value) }
        $1 == "\"set\"" { set = value }
        $1 == "\"name\"" && value == name { found = 1; exit(set == "true" ? 0 : 1) }
        END { if (!found) exit 2 }' <<<"$assessment" || fail "systemd does not see $setting in force"
done

# What the security assessment does not cover: the command, the one writable tree, restarts.
for line in 'ExecStart=brevlane-cli --watch -q -- %f' 'ProtectSystem=strict' \
    'ReadWritePaths=%f' 'Restart=on-failure'; do
    grep -qxF "$line" "$unit" || fail "the unit lacks the line $line"
done
exit $status
