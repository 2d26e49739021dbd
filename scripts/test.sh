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
# No test writes into the home of whoever runs the suite. Each test runs with
# a home of its own in this run's folder under the build folder
# (cmake/TestHomes.cmake), and ctest itself, with whatever it starts that has
# no home of its own, runs with HOME and the XDG folders in the run folder's
# "home", which must stay empty: what appears there escaped a test's home,
# and the run fails naming it. So only the suite's own writes are looked at,
# not those of other programs in the real home meanwhile; the stages above
# run in the real home (the compiler cache is written there).
homes="$ORVANA_BUILD_DIR/test-homes"
mkdir -p "$homes"
# The run folders of a day ago go (a run beside this one keeps its own).
find "$homes" -mindepth 1 -maxdepth 1 -name 'run-*' -mmin +1440 -exec rm -rf {} + || true
run="$(mktemp -d "$homes/run-$(date +%Y%m%d-%H%M%S)-XXXXXXXX")"
run_home="$run/home"
mkdir "$run_home"
# The tests' homes: <run>/tests, and <run>/again/tests for a second try below.
tests_run="$run"
in_run() {
    ORVANA_TEST_HOMES_RUN="$tests_run" HOME="$run_home" XDG_CONFIG_HOME="$run_home/.config" \
        XDG_DATA_HOME="$run_home/.local/share" XDG_CACHE_HOME="$run_home/.cache" "$@"
}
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
in_run ctest --test-dir "$ORVANA_BUILD_DIR" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"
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
        tests_run="$run/again"
        set +e
        in_run ctest --test-dir "$ORVANA_BUILD_DIR" --output-on-failure -R "$rerun" 2>&1 | tee -a "$log"
        rc=${PIPESTATUS[0]}
        set -e
    fi
fi
echo "== stage 'test' took $((SECONDS - t0)) s"
grep -E 'tests passed|No tests were found' "$log" | tail -n 1 || true
escaped="$(find "$run_home" -mindepth 1 -printf '%y %s %p\n' | LC_ALL=C sort)"
if [ -n "$escaped" ]; then
    echo "== written outside the tests' own homes, into the home ctest ran with (type, size, path):" | tee -a "$log"
    printf '%s\n' "$escaped" | sed 's/^/  /' | tee -a "$log"
    [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
