#!/bin/sh
# Starts every test program for CTest (their CROSSCOMPILING_EMULATOR, see
# cmake/Testing.cmake): "test-launcher.sh [wrapper] <program> <arguments>".
#
# Listing the tests (--gtest_list_tests, when CTest starts): the programs make
# their QApplication, and with it OpenGL and Mesa's shader cache, before
# GoogleTest reads the flag, so they list with a home and XDG folders of their
# own that go with the listing, never in the home of whoever runs CTest.
#
# Running a test: the home and XDG folders its environment names
# (cmake/TestHomes.cmake) are made now, so a run of CTest makes the homes of
# the tests it runs and no others.
set -u

for argument in "$@"; do
    if [ "$argument" = --gtest_list_tests ]; then
        home="$(mktemp -d "${TMPDIR:-/tmp}/orvana-listing-XXXXXX")" || exit 1
        export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache"
        "$@"
        result=$?
        rm -rf "$home"
        exit "$result"
    fi
done

for folder in "${HOME:-}" "${XDG_CONFIG_HOME:-}" "${XDG_DATA_HOME:-}" "${XDG_CACHE_HOME:-}"; do
    if [ -n "$folder" ] && [ ! -d "$folder" ]; then
        mkdir -p "$folder" || exit 1
    fi
done
exec "$@"
