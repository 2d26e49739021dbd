#!/usr/bin/env bash
# Configures and builds the tree with Ninja.
#   scripts/build.sh              builds everything
#   scripts/build.sh <target>...  builds the targets named and what they need
#                                 (scripts/start.sh: orvana_program_folder)
#   ORVANA_BUILD_TYPE  RelWithDebInfo (default), Debug, Release or Asan (AddressSanitizer + UBSan)
#   ORVANA_BUILD_DIR   build folder (default build/<type in lower case>)
#   ORVANA_CMAKE_ARGS  further arguments for cmake, e.g. -DORVANA_UDISK_EDITION=ON
# A build folder is configured once: CMake runs here only while the folder has
# no build.ninja or CMakeCache.txt, or when an argument asks for a value its
# cache does not hold (-DNAME=VALUE, the build type; an argument of another
# form always configures). After that ninja runs CMake itself when a CMake file
# changed, so a build of a built checkout does nothing, and a start of the
# program beside a test run in the same folder leaves the run alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
dir="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
jobs="${ORVANA_JOBS:-$(nproc)}"
# ccache keeps the compiles that use the precompiled headers
# (cmake/PrecompiledHeaders.cmake) only with this sloppiness; a fresh
# machine has no ccache.conf that says so.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"

# shellcheck disable=SC2206
arguments=(-DCMAKE_BUILD_TYPE="$type" ${ORVANA_CMAKE_ARGS:-})

# Whether the build folder must be configured for `arguments`.
needs_configure() {
    [[ -f "$dir/build.ninja" && -f "$dir/CMakeCache.txt" ]] || return 0
    local argument name value held
    for argument in "${arguments[@]}"; do
        [[ "$argument" =~ ^-D([A-Za-z0-9_.+-]+)(:[A-Za-z]+)?=(.*)$ ]] || return 0
        name="${BASH_REMATCH[1]}"
        value="${BASH_REMATCH[3]}"
        # The cache's line "NAME:TYPE=VALUE".
        held="$(awk -v name="$name" '{ at = index($0, "=") } at && substr($0, 1, at - 1) ~ /:/ {
                    key = substr($0, 1, at - 1); sub(/:[^:]*$/, "", key)
                    if (key == name) { print substr($0, at + 1); found = 1; exit } }
                END { exit !found }' "$dir/CMakeCache.txt")" || return 0
        [[ "$held" == "$value" ]] || return 0
    done
    return 1
}

if needs_configure; then
    cmake -S "$root" -B "$dir" -G Ninja "${arguments[@]}" >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
