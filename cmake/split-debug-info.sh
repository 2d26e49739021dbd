#!/bin/sh
# Moves the debug information of a program or library of the program folder
# out of it, as distributions ship theirs (cmake/SeparateDebugInfo.cmake):
#   split-debug-info.sh <file> <debug folder>
# The debug information goes to "<debug folder>/<file name>.debug", which the
# file names in its .gnu_debuglink, and "<debug folder>/.build-id/xx/yyyy.debug"
# links to it by the file's build id, where a debugger told of the folder
# looks ("set debug-file-directory <debug folder>"). The file keeps its symbol
# table, so backtraces still name functions; only the .debug_* sections go.
# A file without debug information (split already) is left as it is.
#
# As the linker launcher of a target (its CXX_LINKER_LAUNCHER):
#   split-debug-info.sh --link <debug folder> -- <link command...>
# runs the link, then splits the file the command wrote ("-o <file>").
set -eu
if [ "$1" = --link ]; then
    folder="$2"
    shift 3
    "$@"
    file=""
    previous=""
    for argument in "$@"; do
        if [ "$previous" = -o ]; then
            file="$argument"
        fi
        previous="$argument"
    done
    if [ -z "$file" ]; then
        echo "split-debug-info.sh: the link command names no output (-o)" >&2
        exit 1
    fi
    exec "$0" "$file" "$folder"
fi
file="$1"
folder="$2"
name="$(basename "$file")"

if ! readelf -S -W "$file" | grep -q ' \.debug_info '; then
    exit 0
fi
id="$(readelf -n "$file" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p' | head -n 1)"
if [ -z "$id" ]; then
    echo "split-debug-info.sh: $file has no build id" >&2
    exit 1
fi
mkdir -p "$folder"
debug="$folder/$name.debug"
objcopy --only-keep-debug "$file" "$debug.new"
mv -f "$debug.new" "$debug"
# The build id's link; those of earlier links of this file go.
for link in "$folder"/.build-id/*/*.debug; do
    if [ -L "$link" ] && [ "$(readlink "$link")" = "../../$name.debug" ]; then
        rm -f "$link"
    fi
done
prefix="$(printf '%s' "$id" | cut -c1-2)"
rest="$(printf '%s' "$id" | cut -c3-)"
mkdir -p "$folder/.build-id/$prefix"
ln -sfn "../../$name.debug" "$folder/.build-id/$prefix/$rest.debug"
# Written to a copy and renamed into place: the link step's file is never
# left half stripped.
objcopy --strip-debug --add-gnu-debuglink="$debug" "$file" "$file.stripped"
chmod --reference="$file" "$file.stripped"
mv -f "$file.stripped" "$file"
