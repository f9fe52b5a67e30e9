#!/usr/bin/env bash
# systemd-analyze verify on the watch unit, in a root holding the unit and the program it runs.
# Exits 77 (skipped) where the machine has no systemd-analyze.
set -uo pipefail
unit=$1 cli=$2
command -v systemd-analyze >/dev/null || {
    echo "systemd-analyze is not installed; unit not verified"
    exit 77
}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/bin" "$root/usr/lib/systemd/system"
cp "$cli" "$root/usr/bin/brevlane-cli"
cp "$unit" "$root/usr/lib/systemd/system/"
# The units it is ordered against are not in this root; they are not ours to check.
systemd-analyze verify --man=no --recursive-errors=no --root="$root" \
    "$root/usr/lib/systemd/system/${unit##*/}"
