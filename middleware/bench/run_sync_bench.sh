#!/usr/bin/env bash
# The first full sync of an account (headers and every body) against mbsync
# (isync, installed when missing) into a Maildir: the same loopback Dovecot,
# the same mailbox of `messages` messages of real sizes (default 10000: 2 KB
# texts to 200 KB with attachments, seeded once), all over STARTTLS.
# mbsync runs two ways: with its defaults (FSync yes: a sync per message),
# and with "FSync no" followed by one `sync`, the same durability as ours at
# its end. Each of `rounds` rounds (default 5) runs ours and mbsync with
# FSync no as a pair, their order alternating, then mbsync with its defaults.
# Prints each run, the medians with minimum and maximum, the ratio of each
# pair, and as its last line the median ratio of ours to mbsync with FSync no
# and one sync.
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

seed="$(ORVANA_TEST_SERVERS="$servers" "$build/bench-bin/kelvane_receive_bench" "$messages" seed)"
read -r _ login password <<<"$(echo "$seed" | grep '^account ')"
port="$(echo "$seed" | sed -n 's/^imap //p')"
ca="$(echo "$seed" | sed -n 's/^ca //p')"

# mbsync with its defaults (FSync yes: a sync per message), and with FSync
# no; the server's own certificate, made for the name "localhost".
write_config() {
    cat >"$2" <<CONF
$1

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
}
write_config "" "$work/mbsyncrc"
write_config "FSync no" "$work/mbsyncrc-nofsync"

now() { date +%s.%N; }
# Runs mbsync with a configuration, then `sync` when asked; prints seconds.
run_mbsync() {
    rm -rf "$work/maildir"
    mkdir -p "$work/maildir"
    local start end
    start="$(now)"
    mbsync -q -c "$1" bench
    [ "$2" = sync ] && sync
    end="$(now)"
    got="$(find "$work/maildir/INBOX" -type f -path '*/cur/*' -o -type f -path '*/new/*' | wc -l)"
    [ "$got" -eq "$messages" ] || { echo "mbsync stored $got of $messages messages" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
run_ours() {
    local out
    out="$(ORVANA_TEST_SERVERS="$servers" ORVANA_BENCH_LOGIN="$login" ORVANA_BENCH_PASSWORD="$password" \
        "$build/bench-bin/kelvane_receive_bench" "$messages" full)"
    echo "$out" | sed -n 's/^full sync: \([0-9.]*\) s/\1/p'
    echo "$out" | sed -n 's/.*peak resident size *\([0-9]*\) MiB/\1/p' >"$work/rss"
}
ours=()
nofsync=()
defaults=()
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
        took="$(run_ours)"
        fast="$(run_mbsync "$work/mbsyncrc-nofsync" sync)"
    else
        fast="$(run_mbsync "$work/mbsyncrc-nofsync" sync)"
        took="$(run_ours)"
    fi
    slow="$(run_mbsync "$work/mbsyncrc" nosync)"
    ours+=("$took")
    nofsync+=("$fast")
    defaults+=("$slow")
    echo "run $round: ours $took s (peak $(cat "$work/rss") MiB), mbsync FSync no + sync $fast s," \
         "mbsync defaults $slow s; load $(cut -d' ' -f1-3 /proc/loadavg)"
done
/usr/bin/python3 - "${#ours[@]}" "${ours[@]}" "${nofsync[@]}" "${defaults[@]}" <<'PY'
import statistics, sys
n = int(sys.argv[1])
v = [float(x) for x in sys.argv[2:]]
ours, fast, slow = v[:n], v[n:2 * n], v[2 * n:]
for name, t in (("ours", ours), ("mbsync FSync no + sync", fast), ("mbsync defaults", slow)):
    print("%-23s median %.3f s, min %.3f s, max %.3f s" % (name, statistics.median(t), min(t), max(t)))
for name, theirs in (("mbsync defaults", slow), ("mbsync FSync no + sync", fast)):
    r = [a / b for a, b in zip(ours, theirs)]
    print("ours / %-23s median %.2f, min %.2f, max %.2f" % (name, statistics.median(r), min(r), max(r)))
print("ratio: %.2f" % statistics.median([a / b for a, b in zip(ours, fast)]))
PY
