#!/usr/bin/env bash
# The first full sync of an account (headers and every body) against mbsync
# (isync, installed when missing) with its defaults into a Maildir: the same
# loopback Dovecot, the same mailbox of `messages` messages (default 10000),
# both over STARTTLS, `rounds` alternated runs of each (default 5). Prints
# each run, median, minimum and maximum, and as its last line the ratio of
# the medians (ours / mbsync).
#   middleware/bench/run_sync_bench.sh [messages] [rounds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
build="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
messages="${1:-10000}"
rounds="${2:-5}"
if ! command -v mbsync >/dev/null; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q --no-install-recommends isync >/dev/null
fi
"$root/scripts/build.sh" >/dev/null
servers="$build/test-servers"
work="$(mktemp -d /tmp/run_sync_bench.XXXXXX)"
/usr/bin/python3 "$root/tests/servers/servers.py" start "$servers" >/dev/null
trap '/usr/bin/python3 "$root/tests/servers/servers.py" stop "$servers" >/dev/null; rm -rf "$work"' EXIT

seed="$(ORVANA_TEST_SERVERS="$servers" "$build/bin/kelvane_receive_bench" "$messages" seed)"
read -r _ login password <<<"$(echo "$seed" | grep '^account ')"
port="$(echo "$seed" | sed -n 's/^imap //p')"
ca="$(echo "$seed" | sed -n 's/^ca //p')"

# mbsync's defaults (FSync yes: one sync per message), the server's own
# certificate; the name it is made for is "localhost".
cat >"$work/mbsyncrc" <<CONF
IMAPAccount bench
Host localhost
Port $port
User $login
Pass $password
SSLType STARTTLS
CertificateFile $ca

IMAPStore far
Account bench

MaildirStore near
Path $work/maildir/
Inbox $work/maildir/INBOX

Channel bench
Far :far:
Near :near:
Patterns INBOX
Create Near
# Its state in the near Maildir, which each round starts without: a state
# left in ~/.mbsync by an earlier run would make mbsync refuse the new
# mailbox (UIDVALIDITY changed on both sides).
SyncState *
CONF

now() { date +%s.%N; }
ours=()
theirs=()
for round in $(seq 1 "$rounds"); do
    out="$(ORVANA_TEST_SERVERS="$servers" ORVANA_BENCH_LOGIN="$login" ORVANA_BENCH_PASSWORD="$password" \
        "$build/bin/kelvane_receive_bench" "$messages" full)"
    took="$(echo "$out" | sed -n 's/^full sync: \([0-9.]*\) s/\1/p')"
    rss="$(echo "$out" | sed -n 's/.*peak resident size *\([0-9]*\) MiB/\1/p')"
    ours+=("$took")

    rm -rf "$work/maildir"
    mkdir -p "$work/maildir"
    start="$(now)"
    mbsync -q -c "$work/mbsyncrc" bench
    end="$(now)"
    mine="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
    got="$(find "$work/maildir/INBOX" -type f -path '*/cur/*' -o -type f -path '*/new/*' | wc -l)"
    theirs+=("$mine")
    echo "run $round: ours $took s (peak ${rss} MiB), mbsync $mine s ($got messages)"
done
/usr/bin/python3 - "${#ours[@]}" "${ours[@]}" "${theirs[@]}" <<'PY'
import statistics, sys
n = int(sys.argv[1])
ours = [float(x) for x in sys.argv[2:2 + n]]
theirs = [float(x) for x in sys.argv[2 + n:]]
for name, v in (("ours", ours), ("mbsync", theirs)):
    print("%-7s median %.3f s, min %.3f s, max %.3f s" % (name, statistics.median(v), min(v), max(v)))
print("ratio: %.2f" % (statistics.median(ours) / statistics.median(theirs)))
PY
