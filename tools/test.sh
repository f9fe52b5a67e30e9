#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, as root), builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for package in g++ cmake ninja-build libgtest-dev util-linux chromium \
    qt6-base-dev qt6-svg-dev xvfb xauth dbus at-spi2-core python3-pyatspi \
    dpkg-dev file lintian desktop-file-utils appstream mandoc bash-completion systemd; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
# Node.js may come from elsewhere than Debian; only a machine without it gets Debian's.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
    apt-get update
    apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi

npm ci --no-audit --no-fund

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVLANE_BROWSER_TESTS=ON \
    -DBREVLANE_PACKAGING_TESTS=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2
