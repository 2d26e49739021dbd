#!/bin/sh
# The HTML editor's benchmark on an X server of its own:
#   outside/basewidgets/bench/run_editor_bench.sh [build folder]
build="${1:-build/relwithdebinfo}"
exec "$(dirname "$0")/../../../cmake/xvfb-test.sh" "$build/bench-bin/editor_bench"
