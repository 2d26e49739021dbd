#!/usr/bin/env bash
# large_body_bench beside a build of an earlier commit, in alternated runs.
#
#   client/bench/large_body_beside.sh <commit> [pairs] [case ...]
#
# Builds the bench against <commit> in a folder of its own
# (<build>/beside/<commit>: the commit's sources from git, with this
# checkout's bench driver, LargeBodyMails.h and PageLines.js put in, so that
# both sides are timed by the same driver, by pixels; its build folder in it
# as this checkout's is in this one), builds this checkout's
# bench, then runs them in turns, one round of one case a run (old then new,
# then new then old, ...), and prints per case and view the first line drawn
# (ms from the click to the first frame whose pixels hold the first line)
# and, for the writers, the longest stop of drawing while keys are typed:
# the medians of each side, their ratio (new/old) and each pair's ratio, and
# the machine's load during the pairs.
#
# The cases (names as the bench's, a name's start selects) default to the
# 5 MB ones: plain, one-block, many-block and the mail with its own sheet.
# ORVANA_BESIDE_BUSY=1 runs the pairs beside stress-ng with two workers per
# core (started here, stopped at the end). The build type and folder are
# those of scripts/build.sh (ORVANA_BUILD_TYPE, ORVANA_BUILD_DIR); the earlier
# commit's build takes ORVANA_CMAKE_ARGS too. Needs an X server or xvfb-run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [ $# -lt 1 ]; then
    sed -n '2,24p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
fi
commit="$(git -C "$root" rev-parse --short=10 "$1^{commit}")"
pairs="${2:-3}"
shift $(( $# < 2 ? $# : 2 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("plain 5 MB" "one-block HTML 5 MB" "many-block HTML 5 MB" "own-sheet HTML 5 MB")
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
build="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
jobs="${ORVANA_JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"

# The earlier commit's sources with this checkout's driver, and its build
# folder laid out in them as this checkout's is here: with CCACHE_BASEDIR
# above both, ccache shares every compile the two have in common.
beside="$build/beside/$commit"
besidebuild="$beside/build/${type,,}"
if [ ! -f "$beside/CMakeLists.txt" ]; then
    mkdir -p "$beside"
    git -C "$root" archive "$commit" | tar -x -C "$beside"
fi
for file in client/bench/LargeBodyBench.cpp client/tests/LargeBodyMails.h client/tests/PageLines.js; do
    cmp -s "$root/$file" "$beside/$file" || cp "$root/$file" "$beside/$file"
done
# The driver finds PageLines.js by a definition that earlier builds did not
# give the bench.
if ! grep -q 'large_body_bench PRIVATE ORVANA_CLIENT_TESTS_DIR' "$beside/client/CMakeLists.txt"; then
    # shellcheck disable=SC2016
    echo 'target_compile_definitions(large_body_bench PRIVATE ORVANA_CLIENT_TESTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")' \
        >>"$beside/client/CMakeLists.txt"
fi
echo "building the bench of $commit in $besidebuild" >&2
# shellcheck disable=SC2086
cmake -S "$beside" -B "$besidebuild" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${ORVANA_CMAKE_ARGS:-} >/dev/null
cmake --build "$besidebuild" -j "$jobs" --target large_body_bench >/dev/null
echo "building the bench of this checkout in $build" >&2
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${ORVANA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs" --target large_body_bench >/dev/null
old="$besidebuild/bench-bin/large_body_bench"
new="$build/bench-bin/large_body_bench"

hog=""
stop_hog() { if [ -n "$hog" ]; then kill "$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true; hog=""; fi; }
trap stop_hog EXIT
if [ "${ORVANA_BESIDE_BUSY:-0}" = 1 ]; then
    stress-ng --cpu $(( 2 * $(nproc) )) --timeout 0 >/dev/null 2>&1 &
    hog=$!
    sleep 5
fi

rows="$(mktemp)"
trap 'stop_hog; rm -f "$rows"' EXIT
x=()
[ -n "${DISPLAY:-}" ] || x=(xvfb-run -a)
run() {  # side case pair
    local out
    out="$("${x[@]}" "$([ "$1" = old ] && echo "$old" || echo "$new")" 1 "$2" rows 2>/dev/null)" || true
    grep '^row' <<<"$out" | sed "s/^row/$1\t$3/" >>"$rows" || echo "$1 $2 pair $3: no figures" >&2
}
for case in "${cases[@]}"; do
    for ((pair = 1; pair <= pairs; ++pair)); do
        if (( pair % 2 )); then run old "$case" "$pair"; run new "$case" "$pair"
        else run new "$case" "$pair"; run old "$case" "$pair"; fi
        echo "$case: pair $pair of $pairs done" >&2
    done
done
stop_hog

echo "large_body_bench beside $commit ($(git -C "$root" rev-parse --short=10 HEAD) and its changes against it)," \
     "$pairs alternated pairs per case, $( [ "${ORVANA_BESIDE_BUSY:-0}" = 1 ] && echo "beside stress-ng --cpu $(( 2 * $(nproc) ))" || echo "no load of its own")"
python3 - "$rows" <<'PY'
import sys, statistics
rows = {}
for line in open(sys.argv[1]):
    side, pair, case, view, first, stop, load = line.rstrip('\n').split('\t')
    rows.setdefault((case, view), {}).setdefault(int(pair), {})[side] = (float(first), float(stop), load.split()[0])
def med(v): return statistics.median(v) if v else float('nan')
print('%-22s %-8s %28s  %28s  %s' % ('case', 'view', 'first line: old / new ms (new/old)', 'drawing stop: old / new ms (new/old)', 'pairs new/old (first line; stop), load'))
for (case, view), pairs in rows.items():
    both = [p for p in sorted(pairs) if 'old' in pairs[p] and 'new' in pairs[p] and pairs[p]['old'][0] > 0 and pairs[p]['new'][0] > 0]
    old = [pairs[p]['old'] for p in both]; new = [pairs[p]['new'] for p in both]
    fo, fn = med([o[0] for o in old]), med([n[0] for n in new])
    writer = all(o[1] >= 0 for o in old + new) and both
    so, sn = (med([o[1] for o in old]), med([n[1] for n in new])) if writer else (0, 0)
    each = ['%.2f%s' % (pairs[p]['new'][0] / pairs[p]['old'][0],
                        '; %.2f' % (pairs[p]['new'][1] / pairs[p]['old'][1]) if writer and pairs[p]['old'][1] > 0 else '')
            for p in both]
    loads = sorted(float(pairs[p][s][2]) for p in both for s in ('old', 'new'))
    print('%-22s %-8s %8.0f / %6.0f  (%5.2f)      %s  %s, load %s-%s' % (
        case, view, fo, fn, fn / fo if fo else float('nan'),
        '%8.0f / %6.0f  (%5.2f)    ' % (so, sn, sn / so if so else float('nan')) if writer else '%28s' % '',
        ' '.join(each), loads[0] if loads else '-', loads[-1] if loads else '-'))
    missing = len(pairs) - len(both)
    if missing:
        print('%31s %d pair(s) without a first line on a side' % ('', missing))
PY
