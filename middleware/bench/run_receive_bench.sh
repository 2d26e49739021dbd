#!/usr/bin/env bash
# Builds and runs the receive-pass benchmark against a loopback Dovecot
# started for it in the build's test-servers folder: `rounds` runs (default
# 5), each a receive pass over `messages` new messages (default 10000) beside
# Python's imaplib fetching the same headers, both over STARTTLS. Prints each
# run, the median, minimum and maximum of the pass's time over imaplib's whole
# session doing the pass's commands (connect to logout), over imaplib's best
# fetch of three and over the median of the three (one run of the pass is
# compared with one statistic of imaplib's, the median), and as its last line
# the median ratio to the fetch alone.
#   middleware/bench/run_receive_bench.sh [messages] [rounds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
build="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
"$root/scripts/build.sh" >/dev/null
servers="$build/test-servers"
/usr/bin/python3 "$root/tests/servers/servers.py" start "$servers" >/dev/null
trap '/usr/bin/python3 "$root/tests/servers/servers.py" stop "$servers" >/dev/null' EXIT
messages="${1:-10000}"
rounds="${2:-5}"
ratios=()
sessions=()
bests=()
for round in $(seq 1 "$rounds"); do
    out="$(ORVANA_TEST_SERVERS="$servers" "$build/bench-bin/kelvane_receive_bench" "$messages" pass)"
    echo "$out" | grep -v '^seeding'
    ratios+=("$(echo "$out" | sed -n 's/^ratio: //p')")
    sessions+=("$(echo "$out" | sed -n 's/^ratio to the whole session: //p')")
    bests+=("$(echo "$out" | sed -n 's/^ratio to the best fetch: //p')")
done
/usr/bin/python3 - "${sessions[*]}" "${bests[*]}" "${ratios[@]}" <<'PY'
import statistics, sys
s = [float(x) for x in sys.argv[1].split() if x]
b = [float(x) for x in sys.argv[2].split() if x]
r = [float(x) for x in sys.argv[3:] if x]
print("\nreceive pass / imaplib's whole session (same commands) over %d runs: median %.2f, min %.2f, max %.2f"
      % (len(s), statistics.median(s), min(s), max(s)))
print("receive pass / imaplib's best fetch of three over %d runs: median %.2f, min %.2f, max %.2f"
      % (len(b), statistics.median(b), min(b), max(b)))
print("receive pass / imaplib's fetch alone (median of three) over %d runs: median %.2f, min %.2f, max %.2f"
      % (len(r), statistics.median(r), min(r), max(r)))
print("ratio: %.2f" % statistics.median(r))
PY
