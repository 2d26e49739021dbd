#!/usr/bin/env bash
# start_beside_test.sh <case> <checkout>
# The README's start command beside its test command in one build folder, in
# a small project of the real one's shape (project/ here, with a copy of the
# checkout's cmake/ and scripts/): the project is built and tested with the
# copied scripts/test.sh, then the copied scripts/start.sh runs.
#   AStartOfABuiltCheckoutConfiguresAndBuildsNothing   no file of the build
#       folder changes (no configure, no build step), and the program starts
#   TheStartBuildsNoTestProgram   after a change to a source the program and a
#       test program share, the start builds the program and leaves the test
#       program as it was
#   TestRunsBesideStartsStayWhole   test runs (ctest) one after another while
#       starts run, each after a change to a CMake file (so ninja configures
#       again): every run lists every test and passes
set -euo pipefail
case="$1"
checkout="$(cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

work="$(mktemp -d "${TMPDIR:-/tmp}/start-beside-XXXXXX")"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

project="$work/project"
cp -R "$here/project" "$project"
cp -R "$checkout/cmake" "$project/cmake"
mkdir -p "$project/scripts" "$project/tests/support/src"
cp "$checkout/scripts/build.sh" "$checkout/scripts/start.sh" "$checkout/scripts/setup.sh" \
    "$checkout/scripts/test.sh" "$project/scripts/"
# What the copied set-up looks for: installed, as the project builds here.
echo "cmake ninja-build" >"$project/scripts/packages.txt"
cp "$checkout/tests/support/src/LeakOptions.cpp" "$project/tests/support/src/"
cp "$checkout/tests/support/lsan.supp" "$checkout/tests/support/lsan-two-frames.supp" "$project/tests/support/"

# The copied scripts work on the small project alone: nothing of the run this
# test is part of (its build folder, its homes' run folder) reaches them.
unset ORVANA_BUILD_DIR ORVANA_BUILD_TYPE ORVANA_CMAKE_ARGS ORVANA_TEST_HOMES_RUN
export ORVANA_JOBS=2 CCACHE_DISABLE=1
# The stand-in program needs no X server: the start runs it straight away.
export DISPLAY="${DISPLAY:-:none}"
build="$project/build/relwithdebinfo"
tests_total=5

# Every file of the build folder with its time of change, but the test runs'
# own (their homes and logs) and ninja's records of what it looked at.
snapshot() {
    find "$build" \( -path "$build/test-homes" -o -path "$build/Testing" \) -prune -o -type f \
        ! -name '.ninja_*' ! -name 'ctest-output.log' -printf '%T@ %p\n' | LC_ALL=C sort
}

started() {
    local out
    out="$("$project/scripts/start.sh" 2>&1)" || { fail "the start failed: $out"; return 1; }
    grep -q 'the stand-in client started' <<<"$out" || { fail "the program did not start: $out"; return 1; }
    printf '%s\n' "$out"
}

# The README's test command, once, to build the project and see its tests pass.
if ! out="$("$project/scripts/test.sh" 2>&1)"; then
    printf '%s\n' "$out"
    echo "FAILED: the small project's test command failed"
    exit 1
fi
grep -q "100% tests passed, 0 tests failed out of $tests_total" <<<"$out" \
    || { printf '%s\n' "$out"; echo "FAILED: the small project's test command did not run its $tests_total tests"; exit 1; }

case "$case" in
AStartOfABuiltCheckoutConfiguresAndBuildsNothing)
    before="$(snapshot)"
    out="$(started)" || true
    after="$(snapshot)"
    if [ "$before" != "$after" ]; then
        fail "the start changed the build folder: $(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep '^[<>]' | head -n 12)"
    fi
    printf '%s\n' "$out"
    ;;
TheStartBuildsNoTestProgram)
    touch "$work/before-the-change"
    sleep 1  # a time of change after the mark's, on any file system
    echo "// changed" >>"$project/greeting.cpp"
    started >/dev/null || true
    [ "$build/bin/Orvana" -nt "$work/before-the-change" ] || fail "the start did not build the changed program"
    [ ! "$build/test-bin/first_tests" -nt "$work/before-the-change" ] || fail "the start built the test program first_tests again"
    ;;
TestRunsBesideStartsStayWhole)
    # Starts, each after a change to a CMake file.
    (
        for round in 1 2 3 4 5 6; do
            echo "# round $round" >>"$project/CMakeLists.txt"
            "$project/scripts/start.sh" >"$work/start-$round.log" 2>&1 || echo "start $round failed" >>"$work/starts-failed"
        done
    ) &
    starts=$!
    pids+=("$starts")
    runs=0
    broken=0
    while kill -0 "$starts" 2>/dev/null; do
        runs=$((runs + 1))
        if ! out="$(ctest --test-dir "$build" 2>&1)" \
            || ! grep -q "100% tests passed, 0 tests failed out of $tests_total" <<<"$out"; then
            broken=$((broken + 1))
            if [ "$broken" -eq 1 ]; then
                echo "the first broken run:"
                head -n 12 <<<"$out"
            fi
        fi
    done
    wait "$starts"
    echo "$runs test runs beside 6 starts, $broken of them broken"
    [ ! -e "$work/starts-failed" ] || fail "$(cat "$work/starts-failed")"
    [ "$runs" -gt 0 ] || fail "no test run happened beside the starts"
    [ "$broken" -eq 0 ] || fail "$broken of $runs test runs beside the starts did not run every test"
    ;;
*)
    echo "unknown case $case"
    exit 2
    ;;
esac
exit "$failed"
