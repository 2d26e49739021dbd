# Language level, warnings, compiler cache and the sanitizer build type.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Links with lld where it is installed (scripts/packages.txt has it): the
# test programs are many and large, and lld links each about three times
# faster than the default linker, which tells on a build of two cores.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ORVANA_HAVE_LLD)
if(ORVANA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# A shared library of ours links only when every symbol it uses is defined in
# it or in the libraries it links: a missing one would otherwise show only when
# a program loads it, as a symbol lookup error. The sanitizer build is left
# out, as its runtime's symbols come with the program.
add_link_options(
    "$<$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<NOT:$<CONFIG:Asan>>>:LINKER:--no-undefined>")

# Asan: AddressSanitizer and UndefinedBehaviorSanitizer; any failure aborts.
set(_san "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_ASAN "-O1 -g ${_san}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g ${_san}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_ASAN "${_san}" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "${_san}" CACHE STRING "" FORCE)
unset(_san)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# RelWithDebInfo keeps full debug info (types, functions, lines, variables)
# but not GCC's tracking of where each variable lives through the optimised
# code: that pass took a sixth of the compile time of a library source, and
# in -O2 code its answers are often "optimized out" anyway. Debug keeps it.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-fno-var-tracking>)
if(ORVANA_WERROR)
    add_compile_options(-Werror)
endif()
# Qt 5.15 marks much of its own API deprecated; keep the warnings for our code.
add_compile_definitions(QT_DEPRECATED_WARNINGS_SINCE=0x050F00)
# Refuse stray narrow-string conversions in Qt: every byte string states its charset.
add_compile_definitions(QT_NO_CAST_FROM_BYTEARRAY)

# Qt's code generators for every target that uses Qt.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)
