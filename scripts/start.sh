#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client (the README's start command).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
export ORVANA_BUILD_DIR="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

bin="$ORVANA_BUILD_DIR/bin"
program=""
if [[ -x "$bin/Orvana" ]]; then
    program="$bin/Orvana"
else
    # Until the client exists, start the newest program of the tree.
    newest=$(find "$bin" -maxdepth 1 -type f -executable ! -name '*.so*' -printf '%T@ %p\n' 2>/dev/null \
        | sort -rn | head -n 1 | cut -d' ' -f2-)
    if [[ -n "$newest" ]]; then
        program="$newest"
        echo "start: the client is not built yet; starting the newest program, $(basename "$program")"
    else
        echo "start: the tree has no program yet (only libraries and their tests); nothing to start"
        exit 0
    fi
fi

cd "$(dirname "$program")"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "start: no display is set; running under Xvfb"
    exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
