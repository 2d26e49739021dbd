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
t0=$SECONDS
set +e
ctest --test-dir "$ORVANA_BUILD_DIR" --output-on-failure -j "${ORVANA_JOBS:-$(nproc)}" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
echo "== stage 'test' took $((SECONDS - t0)) s"
grep -E 'tests passed|No tests were found' "$log" | tail -n 1 || true
exit "$rc"
