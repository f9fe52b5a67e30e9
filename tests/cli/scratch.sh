# Sourced by the script tests: a scratch folder, removed at the end with the watcher a test
# may have started ($watcher), and `fail`, which marks the test failed and goes on.
scratch=$(mktemp -d)
watcher=
cleanup() {
    [[ -n $watcher ]] && kill "$watcher" 2>/dev/null && wait "$watcher" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
