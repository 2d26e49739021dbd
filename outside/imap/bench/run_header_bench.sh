#!/usr/bin/env bash
# Builds and runs the IMAP header fetch benchmark against a loopback Dovecot
# started for it in the build's test-servers folder.
#   outside/imap/bench/run_header_bench.sh [messages]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
build="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
"$root/scripts/build.sh" >/dev/null
servers="$build/test-servers"
/usr/bin/python3 "$root/tests/servers/servers.py" start "$servers" >/dev/null
trap '/usr/bin/python3 "$root/tests/servers/servers.py" stop "$servers" >/dev/null' EXIT
ORVANA_TEST_SERVERS="$servers" "$build/bench-bin/imap_header_bench" "${1:-10000}"
