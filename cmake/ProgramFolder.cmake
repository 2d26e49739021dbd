# The program folder (bin/): the programs and shared libraries of the build
# that the client runs, and nothing of the tests or benchmarks (test-bin/,
# bench-bin/).

# orvana_program_folder_targets(<out>): every program and shared library of the
# build that lands in the program folder; call it once every folder has been
# added.
function(orvana_program_folder_targets out)
    set(found)
    set(folders "${PROJECT_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                get_target_property(folder_of_target ${target} RUNTIME_OUTPUT_DIRECTORY)
            elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
                get_target_property(folder_of_target ${target} LIBRARY_OUTPUT_DIRECTORY)
            else()
                continue()
            endif()
            if(folder_of_target STREQUAL "${CMAKE_BINARY_DIR}/bin")
                list(APPEND found ${target})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# orvana_add_program_folder_target(): the target "orvana_program_folder", which
# builds the program folder alone: what scripts/start.sh needs. A start builds
# no test program, so a test run beside it in the same build folder keeps the
# programs it listed (cmake/Testing.cmake).
function(orvana_add_program_folder_target)
    orvana_program_folder_targets(targets)
    add_custom_target(orvana_program_folder)
    if(targets)
        add_dependencies(orvana_program_folder ${targets})
    endif()
endfunction()
