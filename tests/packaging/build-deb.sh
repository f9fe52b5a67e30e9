#!/usr/bin/env bash
# Builds the Debian package of BUILD into OUT with CPACK and unpacks it into OUT/root, for the
# other package checks.
set -euo pipefail
build=$1 out=$2 cpack=$3

rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
debs=("$out"/*.deb)
if ((${#debs[@]} != 1)); then
    echo "expected one package in $out, found: ${debs[*]}" >&2
    exit 1
fi
dpkg-deb -x "${debs[0]}" "$out/root"
echo "built ${debs[0]##*/}"
