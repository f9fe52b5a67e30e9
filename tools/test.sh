#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, as root), builds, and runs every test:
# the warning-clean build with its unit, command-line and browser tests, the core and
# command-line tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a short
# fuzz run of the project reader.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for package in g++ cmake ninja-build libgtest-dev util-linux git chromium \
    qt6-base-dev qt6-svg-dev xvfb xauth dbus at-spi2-core python3-pyatspi xdotool openbox clang-16 \
    libclang-rt-16-dev dpkg-dev file lintian desktop-file-utils appstream mandoc bash-completion \
    systemd pkgconf libcmark-gfm-dev libcmark-gfm-extensions-dev libssl-dev swift swift-proxy \
    swift-account swift-container swift-object python3-swift memcached python3-botocore \
    libcurl4-openssl-dev libexpat1-dev; do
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
# Line tables are all a failing test's backtrace needs, and cost far less to build than full
# debug information.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVLANE_BROWSER_TESTS=ON \
    -DBREVLANE_PACKAGING_TESTS=ON -DBREVLANE_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$build" -j2

# The unit-test programs run whole, two at a time: a process per test (and the sanitizers'
# start in each) cost several times the tests themselves. Their output shows on a failure.
failed=0
run_whole() {
    local log status=0
    log=$(mktemp)
    timeout 900 "$@" >"$log" 2>&1 || status=$?
    if ((status)); then
        cat "$log"
        echo "FAILED (exit $status): $*"
    else
        echo "$(tail -n 1 "$log") $(basename "$1")"
    fi
    rm -f "$log"
    return "$status"
}
run_pair() {
    local first second
    run_whole "$1" & first=$!
    run_whole "$2" & second=$!
    wait "$first" || failed=1
    wait "$second" || failed=1
}
run_pair "$build/tests/core/brevlane_core_tests" "$build/tests/cli/brevlane_cli_tests"
(export QT_QPA_PLATFORM=offscreen; run_whole "$build/tests/gui/brevlane_gui_tests") || failed=1
# The rest (the desktop program, Chromium, packaging) run a process each, as ctest has them.
ctest --test-dir "$build" --output-on-failure -j2 -LE '^(core|cli|gui)$' || failed=1

# The sanitizers report with an exit code of their own, which no test mistakes for the
# program's exit 1.
sanitize=${SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVLANE_SANITIZE=ON \
    -DBREVLANE_GUI=OFF -DBREVLANE_BROWSER_TESTS=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g1"
cmake --build "$sanitize" -j2 --target brevlane_core_tests brevlane_cli_tests brevlane_bucket_tests
export ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1
run_pair "$sanitize/tests/core/brevlane_core_tests" "$sanitize/tests/cli/brevlane_cli_tests"
# The bucket tests start their own object store (tools/object-store).
run_whole "$sanitize/tests/core/bucket/brevlane_bucket_tests" || failed=1
unset ASAN_OPTIONS UBSAN_OPTIONS
((failed == 0)) || { echo "tests failed" >&2; exit 1; }

tools/fuzz-project-reader 60
