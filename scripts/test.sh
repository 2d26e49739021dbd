#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the README's test command).
#   ORVANA_BUILD_TYPE=Asan scripts/test.sh    the same under AddressSanitizer + UBSan
#   scripts/test.sh -L servers                further arguments go to ctest
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
export ORVANA_BUILD_DIR="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
# Both editions of the main program are built and tested.
export ORVANA_CMAKE_ARGS="-DORVANA_UDISK_EDITION=ON ${ORVANA_CMAKE_ARGS:-}"

stage() { local t0=$SECONDS; "$@"; echo "== stage '$1' took $((SECONDS - t0)) s"; }
setup() { "$root/scripts/setup.sh"; }
build() { "$root/scripts/build.sh"; }

stage setup
stage build

log="$ORVANA_BUILD_DIR/ctest-output.log"
# No test writes into the home of whoever runs the suite: each test runs with
# a home of its own under the build folder (cmake/TestHomes.cmake), and the
# home's tree is listed before and after the tests, so that a file a test
# left there (or changed, or removed) fails the run. Left out of the lists,
# where they lie in the home: this checkout and its build folder (the tests'
# own place), and the compiler cache, which compiles write (this checkout's
# in the build stage above, and any other checkout's at any time), no test.
cache_dir=""
if command -v ccache >/dev/null; then
    cache_dir="$(ccache -k cache_dir 2>/dev/null || true)"
fi
home_tree() {
    find "$HOME" -xdev \( -path "$root" -o -path "$(realpath -m "$ORVANA_BUILD_DIR")" -o -path "${cache_dir:-$root}" \) -prune -o \
        \( -type d -printf '%y %p\n' \) -o -printf '%y %s %T@ %p\n' 2>/dev/null | LC_ALL=C sort
}
# Each run of ctest makes its tests' homes in a run folder of its own; those
# of runs a day old go (a run beside this one keeps its own).
if [ -d "$ORVANA_BUILD_DIR/test-homes" ]; then
    find "$ORVANA_BUILD_DIR/test-homes" -mindepth 1 -maxdepth 1 -name 'run-*' -mmin +1440 -exec rm -rf {} + || true
fi
home_before="$(mktemp)"
home_after="$(mktemp)"
trap 'rm -f "$home_before" "$home_after"' EXIT
home_tree >"$home_before"
# Tests in parallel, one per core, but at least four: a test that holds a web
# view counts for two and spends most of its time waiting for the page, so
# on a machine of two cores two of them share the cores instead of one
# leaving half the machine idle.
jobs="${ORVANA_JOBS:-$(nproc)}"
if [ -z "${ORVANA_JOBS:-}" ] && [ "$jobs" -lt 4 ]; then
    jobs=4
fi
t0=$SECONDS
set +e
ctest --test-dir "$ORVANA_BUILD_DIR" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
# Under the sanitizers, LeakSanitizer's own tracer now and then crashes while
# it scans a thread's memory at a program's exit ("Tracer caught signal 11",
# GCC 12's libasan, about once in 1,800 test programs on a loaded machine):
# no report about the program, only a failed exit. A test that failed only
# that way runs once more; any other failure stands.
if [ "$rc" -ne 0 ] && [ "${type,,}" = asan ]; then
    rerun="$(/usr/bin/python3 - "$ORVANA_BUILD_DIR/Testing/Temporary" <<'PY'
import re, sys
folder = sys.argv[1]
failed = [line.split(":", 1)[1].strip() for line in open(folder + "/LastTestsFailed.log") if ":" in line]
log = open(folder + "/LastTest.log", errors="replace").read()
crashed = []
for name in failed:
    block = re.search(r"Testing: " + re.escape(name) + r"\n(.*?)\n\"" + re.escape(name) + r"\" end time", log, re.S)
    if not block or "LeakSanitizer has encountered a fatal error" not in block.group(1):
        sys.exit(0)  # a failure of another kind: nothing is run again
    crashed.append(re.escape(name))
print("^(" + "|".join(crashed) + ")$" if crashed else "")
PY
)"
    if [ -n "$rerun" ]; then
        echo "== the sanitizer's tracer crashed at the exit of: $rerun; running them once more"
        set +e
        ctest --test-dir "$ORVANA_BUILD_DIR" --output-on-failure -R "$rerun" 2>&1 | tee -a "$log"
        rc=${PIPESTATUS[0]}
        set -e
    fi
fi
echo "== stage 'test' took $((SECONDS - t0)) s"
grep -E 'tests passed|No tests were found' "$log" | tail -n 1 || true
home_tree >"$home_after"
if ! cmp -s "$home_before" "$home_after"; then
    echo "== the tests wrote into the home folder $HOME (type, size, time, path):" | tee -a "$log"
    diff "$home_before" "$home_after" | grep -E '^[<>]' | sed -e 's/^</  before:/' -e 's/^>/  after: /' | tee -a "$log"
    [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
