#!/usr/bin/env bash
# Installs what is missing, builds the program folder, and starts the client
# (the README's start command). On a built checkout it configures and builds
# nothing (scripts/build.sh), and it builds no test program, so a test run in
# the same build folder goes on whole beside it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
export ORVANA_BUILD_DIR="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
# The USB-disk edition too: "export udisk" puts it on the disk.
export ORVANA_CMAKE_ARGS="-DORVANA_UDISK_EDITION=ON ${ORVANA_CMAKE_ARGS:-}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" orvana_program_folder

program="$ORVANA_BUILD_DIR/bin/Orvana"
if [[ ! -x "$program" ]]; then
    echo "start: $program was not built" >&2
    exit 1
fi

# Started from its own folder, where it keeps its files (it makes that folder
# its working folder at start in any case).
cd "$(dirname "$program")"
# Chromium (the mail views' Qt WebEngine) will not run its sandbox as root.
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "start: no display is set; running under Xvfb"
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
    exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
