#!/usr/bin/env bash
# Configures and builds the tree with Ninja.
#   ORVANA_BUILD_TYPE  RelWithDebInfo (default), Debug, Release or Asan (AddressSanitizer + UBSan)
#   ORVANA_BUILD_DIR   build folder (default build/<type in lower case>)
#   ORVANA_CMAKE_ARGS  further arguments for cmake, e.g. -DORVANA_UDISK_EDITION=ON
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
dir="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
jobs="${ORVANA_JOBS:-$(nproc)}"
# ccache keeps the compiles that use the precompiled headers
# (cmake/PrecompiledHeaders.cmake) only with this sloppiness; a fresh
# machine has no ccache.conf that says so.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"

# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${ORVANA_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" -j "$jobs"
