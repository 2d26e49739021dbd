#!/usr/bin/env bash
# Figures of a cold build: configures and builds the tree as scripts/test.sh
# does (RelWithDebInfo unless ORVANA_BUILD_TYPE says otherwise, both editions)
# in a fresh folder with ccache off, and prints the CPU time it took (user +
# system), its wall time and the targets that cost most.
#   scripts/build-cost.sh [build folder]      default build/cost (emptied first)
#   ORVANA_JOBS=3 taskset -c 2-7 scripts/build-cost.sh build/cost
# Each object's time comes from Ninja's log: its wall time, near its CPU time
# when the jobs have their cores to themselves.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
dir="${1:-$root/build/cost}"
jobs="${ORVANA_JOBS:-$(nproc)}"

rm -rf "$dir"
mkdir -p "$dir"
times="$dir/time.txt"
# shellcheck disable=SC2086
CCACHE_DISABLE=1 /usr/bin/time -f '%U %S %e' -o "$times" bash -c '
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE="$3" -DORVANA_UDISK_EDITION=ON ${ORVANA_CMAKE_ARGS:-} >/dev/null &&
    cmake --build "$2" -j "$4" >"$2/build-output.log"' _ "$root" "$dir" "$type" "$jobs"
read -r user sys wall <"$times"

/usr/bin/python3 - "$dir/.ninja_log" "$user" "$sys" "$wall" "$jobs" <<'PY'
import collections, re, sys
log, user, system, wall, jobs = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
last = {}
for line in open(log):
    if line.startswith("#"):
        continue
    start, end, _, output, _ = line.rstrip("\n").split("\t")
    last[output] = (int(end) - int(start)) / 1000
targets, counts, kinds = collections.Counter(), collections.Counter(), collections.Counter()
for output, seconds in last.items():
    found = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    target = found.group(1) if found else "(links, code generators)"
    targets[target] += seconds
    counts[target] += 1
    if output.endswith(".gch"):
        kinds["precompiled headers"] += seconds
    elif "_autogen/" in output or "/qrc_" in output:
        kinds["moc, uic, rcc and their objects"] += seconds
    elif output.endswith(".o"):
        kinds["test objects" if re.search(r"(^|/)tests?/", output) else "other objects"] += seconds
    else:
        kinds["links and the rest"] += seconds
print(f"cold build, -j{jobs}: CPU {user + system:.0f} s (user {user:.0f} s, system {system:.0f} s), wall {wall:.0f} s")
print(f"Ninja's steps: {len(last)}, {sum(last.values()):.0f} s in all")
for kind, seconds in kinds.most_common():
    print(f"  {seconds:7.0f} s  {kind}")
print("the 15 targets that cost most (seconds, steps):")
for target, seconds in targets.most_common(15):
    print(f"  {seconds:7.0f} s {counts[target]:4d}  {target}")
PY
