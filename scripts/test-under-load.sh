#!/usr/bin/env bash
# The README's test command on a machine whose every core is busy: starts a
# CPU hog of its own (stress-ng, one worker per core; plain busy loops where
# stress-ng cannot be had), runs scripts/test.sh under it, and stops the hog
# again, also when interrupted. No test may depend on how fast the machine is;
# this shows it.
#
#   scripts/test-under-load.sh                   one run of the whole suite
#   ORVANA_LOAD_RUNS=3 scripts/test-under-load.sh three runs, ending at the first red one
#   ORVANA_BUILD_TYPE=Asan scripts/test-under-load.sh    the sanitizer command under load
#   scripts/test-under-load.sh -R Reader         further arguments go to scripts/test.sh (ctest)
#
#   ORVANA_LOAD_WORKERS  hog workers (default: every core, nproc)
#   ORVANA_LOAD_RUNS     runs in a row (default 1)
# Each run's time, result and the load average before and after it are
# printed at the end, one line each.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
workers="${ORVANA_LOAD_WORKERS:-$(nproc)}"
runs="${ORVANA_LOAD_RUNS:-1}"

"$root/scripts/setup.sh"
# The build comes first, without the hog: what runs under it is the README's
# test command, whose build stage then has nothing left to do.
ORVANA_CMAKE_ARGS="-DORVANA_UDISK_EDITION=ON ${ORVANA_CMAKE_ARGS:-}" "$root/scripts/build.sh"

hog=()
stop_hog() {
    local pid
    for pid in "${hog[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${hog[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    hog=()
}
trap stop_hog EXIT
trap 'exit 130' INT TERM

# Each hog in a process group of its own (setsid), so that stopping it ends
# all of its workers.
if command -v stress-ng >/dev/null; then
    setsid stress-ng --cpu "$workers" --cpu-method all --timeout 0 --quiet &
    hog+=("$!")
    what="stress-ng --cpu $workers"
else
    for ((i = 0; i < workers; ++i)); do
        setsid sh -c 'while :; do :; done' &
        hog+=("$!")
    done
    what="$workers busy loops"
fi
echo "== load: $what started ($(uptime))"

summary=()
rc=0
for ((run = 1; run <= runs; ++run)); do
    before="$(cut -d' ' -f1-3 /proc/loadavg)"
    t0=$SECONDS
    set +e
    "$root/scripts/test.sh" "$@"
    rc=$?
    set -e
    after="$(cut -d' ' -f1-3 /proc/loadavg)"
    summary+=("run $run of $runs under $what: $([[ $rc -eq 0 ]] && echo green || echo "red ($rc)"), $((SECONDS - t0)) s, load average before $before, after $after")
    ((rc == 0)) || break
done
stop_hog
printf '== %s\n' "${summary[@]}"
exit "$rc"
