#!/usr/bin/env bash
# The MIME parser beside GMime 3 (libgmime-3.0-dev, installed when missing):
# both parse and decode the same folder of .eml files (default the parser's
# test messages) for `rounds` rounds (default 2000), one process run per
# library, `runs` alternated runs each (default 5). GMime's driver keeps one
# converter per charset open for the whole run, so that glibc loads each
# charset module once, as our parser's converters stay loaded too (GMime
# itself is unchanged). Prints each run, median, minimum and maximum, the
# ratios run by run (median, minimum, maximum), the load, and as its last
# line the ratio of the medians (ours / GMime).
#   mime/bench/run_gmime_compare.sh [folder] [rounds] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
build="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
folder="${1:-$root/mime/tests/data}"
rounds="${2:-2000}"
runs="${3:-5}"
if ! pkg-config --exists gmime-3.0; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q --no-install-recommends libgmime-3.0-dev >/dev/null
fi
"$root/scripts/build.sh" >/dev/null
cmake --build "$build" --target quarlen_bench gmime_bench >/dev/null
seconds() { sed -n 's/.* in \([0-9.]*\) s$/\1/p'; }
ours=()
theirs=()
for run in $(seq 1 "$runs"); do
    a="$("$build/bench-bin/quarlen_bench" "$folder" "$rounds" | seconds)"
    b="$("$build/bench-bin/gmime_bench" "$folder" "$rounds" | seconds)"
    ours+=("$a")
    theirs+=("$b")
    echo "run $run: quarlen $a s, GMime $b s"
done
/usr/bin/python3 - "$runs" "${ours[@]}" "${theirs[@]}" <<'PY'
import statistics, sys
n = int(sys.argv[1])
ours = [float(x) for x in sys.argv[2:2 + n]]
theirs = [float(x) for x in sys.argv[2 + n:]]
for name, v in (("quarlen", ours), ("GMime", theirs)):
    print("%-8s median %.3f s, min %.3f s, max %.3f s" % (name, statistics.median(v), min(v), max(v)))
pairs = [a / b for a, b in zip(ours, theirs)]
print("pair ratios median %.2f, min %.2f, max %.2f" % (statistics.median(pairs), min(pairs), max(pairs)))
print("load: %s" % open("/proc/loadavg").read().split()[0])
print("ratio: %.2f" % (statistics.median(ours) / statistics.median(theirs)))
PY
