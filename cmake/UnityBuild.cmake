# Batched compiles: the four largest libraries and the test programs compile
# their sources eight to a compiler run (CMake's unity build), so the
# project's and Qt's headers that are not precompiled, and the inline code they
# bring, are read and compiled once per batch instead of once per source. On a
# build of two cores this takes about half of those targets' compile time.
#
# A batch is one translation unit, so a source of these targets keeps its
# file-local names (anonymous namespace, static) distinct from every other
# source of its target, defines no macro another may use, and has no
# file-level using-directive; a source that cannot is listed in
# orvana_unity_build's SKIP arguments and compiled alone.
option(ORVANA_UNITY_BUILD "Compile the largest libraries' and the tests' sources in batches" ON)

# orvana_unity_build(<target> [TESTS] [SKIP <source>...])
# TESTS: the target's sources are tests. GCC warns of a class with linkage
# built on a type of an anonymous namespace when the class is not in the file
# being compiled, as if in a header several files include: a TEST_F on its
# file's fixture is such a class, and a batch includes each source once. The
# warning is off for them; libraries keep it, as it also guards their headers.
function(orvana_unity_build target)
    cmake_parse_arguments(U "TESTS" "" "SKIP" ${ARGN})
    if(NOT ORVANA_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(U_TESTS)
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(U_SKIP)
        set_source_files_properties(${U_SKIP} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()
