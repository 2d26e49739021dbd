#!/bin/sh
# debug_info_test.sh <case> <program folder> <debug folder>
#   NoDebugSectionsInTheProgramFolder   no file of the program folder holds a
#       .debug_* section, and each program and library there names its debug
#       file (.gnu_debuglink)
#   TheDebuggerFindsFunctionsAndLines   gdb, told of the debug folder, finds the
#       source lines of functions of Orvana and of its core library; without it,
#       none (the program folder's files hold no lines of their own)
set -u
case="$1"
bin="$2"
debug="$3"
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

case "$case" in
NoDebugSectionsInTheProgramFolder)
    count=0
    # Every ELF file below the program folder (plug-in/OrvanaUDisk among them).
    for file in $(find "$bin" -type f | LC_ALL=C sort); do
        [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
        count=$((count + 1))
        sections="$(readelf -S -W "$file")" || { fail "readelf cannot read $file"; continue; }
        if printf '%s\n' "$sections" | grep -q ' \.debug_'; then
            fail "$file holds debug sections: $(printf '%s\n' "$sections" | grep -o '\.debug_[a-z_]*' | tr '\n' ' ')"
        fi
        if ! printf '%s\n' "$sections" | grep -q ' \.gnu_debuglink '; then
            fail "$file names no debug file"
        fi
    done
    for needed in Orvana libkelvane.so hollin; do
        [ -f "$bin/$needed" ] || fail "$bin/$needed is missing"
    done
    echo "$count programs and libraries in $bin"
    ;;
TheDebuggerFindsFunctionsAndLines)
    # file in the program folder | function | the source file its line is in
    while IFS='|' read -r file function source; do
        [ -n "$file" ] || continue
        with="$(gdb -nx -batch -iex "set debug-file-directory $debug" -ex "info line $function" "$bin/$file" 2>&1)"
        without="$(gdb -nx -batch -iex "set debug-file-directory /nonexistent" -ex "info line $function" "$bin/$file" 2>&1)"
        echo "$file, $function: $with"
        printf '%s\n' "$with" | grep -q "^Line [0-9]* of \".*$source\"" \
            || fail "gdb found no line of $function in $file"
        if printf '%s\n' "$without" | grep -q "^Line [0-9]* of "; then
            fail "$file still holds the lines of $function: $without"
        fi
    done <<'TABLE'
Orvana|main|client/src/shell/main.cpp
libkelvane.so|CCMIStorage::aEmptyMail()|middleware/src/store/CCMIStorageMail.cpp
hollin|runBackupWorker|backup/src/BackupWorker.cpp
TABLE
    ;;
*)
    echo "no case $case"
    exit 2
    ;;
esac
exit "$failed"
