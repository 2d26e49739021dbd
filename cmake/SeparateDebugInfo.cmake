# The program folder (bin/) carries the programs and libraries without their
# debug information, which "export udisk" would copy onto the stick and the
# backup would pack (about nine tenths of the folder): each one's debug
# information is moved after its link into build/<type>/debug, as
# distributions ship theirs in separate debug files (cmake/split-debug-info.sh):
# "<name>.debug", and ".build-id/xx/yyyy.debug" linking to it by build id.
# A debugger finds them when told of that folder:
#     gdb -iex "set debug-file-directory build/relwithdebinfo/debug" build/relwithdebinfo/bin/Orvana
# (the folder stays outside bin/, and gdb's own places for debug-link files,
# the program's folder and a ".debug" folder in it, would put them on the
# stick). The sanitizer build keeps its debug information in place: its
# reports read file and line from the program. Test and benchmark programs,
# outside the program folder, keep theirs.

set(ORVANA_DEBUG_DIR "${CMAKE_BINARY_DIR}/debug")
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
    set(ORVANA_SEPARATE_DEBUG_INFO ON)
else()
    set(ORVANA_SEPARATE_DEBUG_INFO OFF)
endif()
# Every link gives its file a build id (lld writes none unless asked), by which
# the debugger matches the file with its debug file.
add_link_options(LINKER:--build-id=sha1)

# orvana_separate_debug_info(<target>): the target's debug information moves
# out of its file as part of each link (the script wraps the link command as
# the target's linker launcher), so the file is never seen with it, and any
# POST_BUILD step that copies the file takes it without.
function(orvana_separate_debug_info target)
    if(NOT ORVANA_SEPARATE_DEBUG_INFO)
        return()
    endif()
    set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
        "${PROJECT_SOURCE_DIR}/cmake/split-debug-info.sh;--link;${ORVANA_DEBUG_DIR};--")
endfunction()

# Called once every folder has been added: each program and shared library
# that lands in the program folder (cmake/ProgramFolder.cmake).
function(orvana_separate_debug_info_in_program_folder)
    orvana_program_folder_targets(targets)
    foreach(target IN LISTS targets)
        orvana_separate_debug_info(${target})
    endforeach()
endfunction()
