# orvana_add_test: one GoogleTest program registered with CTest, test by test.
#
#   orvana_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                   [PREFIX <text>] [QT] [GUI] [XVFB] [SERVERS])
#
#   PREFIX   put before each test's name in CTest, for a test source built
#            into two programs (the two editions of the client).
#   QT       main() creates a QCoreApplication (an event loop for queued calls, timers).
#   GUI      main() creates a QApplication; offscreen when no display is set.
#   XVFB     a GUI test that holds Qt WebEngine views: each run gets an Xvfb
#            display of its own (cmake/xvfb-test.sh), software rendering, and
#            the Chromium sandbox off when running as root. WebEngine costs
#            about 200 MB per program, so CTest runs fewer of them at once.
#   SERVERS  needs the loopback Dovecot and SMTP sink (the "servers" fixture,
#            label "servers"); ORVANA_TEST_SERVERS names the folder that
#            describes them, the run's own instance (see tests/servers).
#
# Tests are discovered when CTest runs, so no test program runs during the build.
# Every test runs with a home of its own (cmake/TestHomes.cmake), made when it
# starts by cmake/test-launcher.sh, which starts every test program and gives
# the listing of their tests a home of its own too; a test of another command
# gets the same through orvana_add_home_test.

include(GoogleTest)
find_package(GTest REQUIRED)

set(ORVANA_TEST_BIN_DIR "${CMAKE_BINARY_DIR}/test-bin")
# A test still running after this long hangs: CTest ends it as failed. No
# test comes near it, however busy the machine; the waits inside the tests
# end at testsupport::kHangLimit (two minutes).
set(ORVANA_TEST_HANG_SECONDS 1800)
set(ORVANA_TEST_SERVERS_DIR "${CMAKE_BINARY_DIR}/test-servers")
set(ORVANA_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/test-runtime")
# Each test's home (cmake/TestHomes.cmake).
set(ORVANA_TEST_HOMES_DIR "${CMAKE_BINARY_DIR}/test-homes")
set(ORVANA_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/test-launcher.sh")
file(MAKE_DIRECTORY "${ORVANA_TEST_RUNTIME_DIR}")
file(CHMOD "${ORVANA_TEST_RUNTIME_DIR}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The leak suppressions of the sanitizer build (tests/support/lsan.supp): named to every test
# program by the objects below and to the processes the tests start by LSAN_OPTIONS. Programs
# with widgets or Qt WebEngine keep two frames of each allocation's stack (the allocator and its
# caller) and add the lines of tests/support/lsan-two-frames.supp, which name libraries that
# call the project's code and hold only at that depth: a leak of the project's code called by
# them is reported. A program started with another depth in LSAN_OPTIONS leaves those lines out
# (tests/support/src/LeakOptions.cpp; client/tests/ProgramProcess.h gives the programs the
# tests start the same).
set(ORVANA_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
set(ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS "${CMAKE_BINARY_DIR}/lsan-two-frames.supp")
file(READ "${ORVANA_LSAN_SUPPRESSIONS}" _lsan_any_depth)
file(READ "${PROJECT_SOURCE_DIR}/tests/support/lsan-two-frames.supp" _lsan_two_frames)
file(CONFIGURE OUTPUT "${ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS}" CONTENT "${_lsan_any_depth}\n${_lsan_two_frames}" @ONLY)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${ORVANA_LSAN_SUPPRESSIONS}" "${PROJECT_SOURCE_DIR}/tests/support/lsan-two-frames.supp")
set(ORVANA_LSAN_OPTIONS "suppressions=${ORVANA_LSAN_SUPPRESSIONS}")
set(ORVANA_LSAN_WIDGET_OPTIONS "suppressions=${ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS}:malloc_context_size=2")
if(NOT TARGET orvana_leak_options)
    add_library(orvana_leak_options OBJECT "${PROJECT_SOURCE_DIR}/tests/support/src/LeakOptions.cpp")
    target_compile_definitions(orvana_leak_options PRIVATE
        ORVANA_LSAN_SUPPRESSIONS="${ORVANA_LSAN_SUPPRESSIONS}" ORVANA_LSAN_FRAMES=0)
    add_library(orvana_leak_options_widgets OBJECT "${PROJECT_SOURCE_DIR}/tests/support/src/LeakOptions.cpp")
    target_compile_definitions(orvana_leak_options_widgets PRIVATE
        ORVANA_LSAN_SUPPRESSIONS="${ORVANA_LSAN_SUPPRESSIONS}"
        ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS="${ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS}" ORVANA_LSAN_FRAMES=2)
endif()

# Test programs carry line tables (-g1) instead of full debug info in the
# RelWithDebInfo build: a failure's backtrace still names functions, files and
# lines, and the test sources, whose debug info was the costliest part of
# compiling them, compile about a quarter faster. Libraries and programs keep
# -g, and the Debug and Asan builds keep it everywhere.
set(ORVANA_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-g1>)

# The precompiled headers of the test programs, made once for all of them: one
# for the programs with widgets, one for the others (cmake/PrecompiledHeaders.cmake).
if(ORVANA_PCH AND NOT TARGET orvana_test_pch_qt)
    add_library(orvana_test_pch_qt OBJECT "${PROJECT_SOURCE_DIR}/tests/support/src/PrecompiledHeaders.cpp")
    target_link_libraries(orvana_test_pch_qt PRIVATE Qt5::Core GTest::gtest)
    target_precompile_headers(orvana_test_pch_qt PRIVATE ${ORVANA_PCH_QTCORE} ${ORVANA_PCH_TEST_EXTRA})
    add_library(orvana_test_pch_widgets OBJECT "${PROJECT_SOURCE_DIR}/tests/support/src/PrecompiledHeaders.cpp")
    target_link_libraries(orvana_test_pch_widgets PRIVATE Qt5::Widgets GTest::gtest)
    target_precompile_headers(orvana_test_pch_widgets PRIVATE ${ORVANA_PCH_WIDGETS} ${ORVANA_PCH_TEST_EXTRA})
    set_target_properties(orvana_test_pch_qt orvana_test_pch_widgets PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_compile_options(orvana_test_pch_qt PRIVATE ${ORVANA_TEST_COMPILE_OPTIONS})
    target_compile_options(orvana_test_pch_widgets PRIVATE ${ORVANA_TEST_COMPILE_OPTIONS})
endif()

# orvana_discover_tests(<target> <prefix> <properties>): the tests of the
# GoogleTest program <target>, listed by the program itself when CTest reads
# its tests and the program is newer than its last listing, and named
# <prefix><suite>.<test> with <properties>, as gtest_discover_tests' PRE_TEST
# mode does, with CMake's own lister (GoogleTestAddTests.cmake). Done here
# because that mode, in CMake 3.25, writes its include file during each
# configure as one that includes itself until the generate step writes it
# properly: a CTest that starts meanwhile in the same build folder (a start of
# the program beside a test run, ninja regenerating after a CMake file
# changed) fails with "Maximum recursion depth exceeded" and runs nothing.
# Here the include file is written by the generate step alone, into place and
# only when its text changed, so a CTest reads the old file or the new one,
# and a configure that changes nothing does not make every program list its
# tests again. The listing goes into place the same way, so two CTests in one
# build folder never read a half-written one.
function(orvana_discover_tests name prefix properties)
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    get_property(emulator TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
    set(program "$<TARGET_FILE:${name}>")
    set(listing "${base}_tests.cmake")
    string(CONCAT content
        "if(EXISTS [==[${program}]==])\n"
        "  if(NOT EXISTS [==[${listing}]==] OR\n"
        "     NOT [==[${listing}]==] IS_NEWER_THAN [==[${program}]==] OR\n"
        "     NOT [==[${listing}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
        "    include([==[${_GOOGLETEST_DISCOVER_TESTS_SCRIPT}]==])\n"
        "    string(RANDOM LENGTH 12 _orvana_tag)\n"
        "    set(_orvana_listing [==[${listing}]==])\n"
        "    gtest_discover_tests_impl(\n"
        "      TEST_EXECUTABLE [==[${program}]==]\n"
        "      TEST_EXECUTOR [==[${emulator}]==]\n"
        "      TEST_WORKING_DIR [==[${ORVANA_TEST_BIN_DIR}]==]\n"
        "      TEST_EXTRA_ARGS [==[]==]\n"
        "      TEST_PROPERTIES [==[${properties}]==]\n"
        "      TEST_PREFIX [==[${prefix}]==]\n"
        "      TEST_SUFFIX [==[]==]\n"
        "      TEST_FILTER [==[]==]\n"
        "      NO_PRETTY_TYPES [==[FALSE]==]\n"
        "      NO_PRETTY_VALUES [==[FALSE]==]\n"
        "      TEST_LIST [==[${name}_TESTS]==]\n"
        "      CTEST_FILE \"\${_orvana_listing}.\${_orvana_tag}\"\n"
        # Listing a program's tests (under Xvfb for XVFB ones) takes long on
        # a busy machine: the bound only catches a hang.
        "      TEST_DISCOVERY_TIMEOUT [==[600]==]\n"
        "      TEST_XML_OUTPUT_DIR [==[]==]\n"
        "    )\n"
        "    file(RENAME \"\${_orvana_listing}.\${_orvana_tag}\" \"\${_orvana_listing}\")\n"
        "  endif()\n"
        "  include([==[${listing}]==])\n"
        "else()\n"
        "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_discovery.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_discovery.cmake")
endfunction()

function(orvana_add_test name)
    cmake_parse_arguments(T "QT;GUI;XVFB;SERVERS" "PREFIX" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ORVANA_TEST_BIN_DIR}")
    # Discovery and every test run through the launcher (an XVFB program's
    # then through the Xvfb wrapper).
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ORVANA_TEST_LAUNCHER}")
    if(T_XVFB)
        target_link_libraries(${name} PRIVATE orvana_test_main_web)
        set_property(TARGET ${name} APPEND PROPERTY CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/xvfb-test.sh")
    elseif(T_GUI)
        target_link_libraries(${name} PRIVATE orvana_test_main_gui)
    elseif(T_QT)
        target_link_libraries(${name} PRIVATE orvana_test_main_qt)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(T_XVFB OR T_GUI)
        set(leak_options orvana_leak_options_widgets)
        set(lsan_options "${ORVANA_LSAN_WIDGET_OPTIONS}")
    else()
        set(leak_options orvana_leak_options)
        set(lsan_options "${ORVANA_LSAN_OPTIONS}")
    endif()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock orvana_test_support ${leak_options} ${T_LIBS})
    target_compile_options(${name} PRIVATE ${ORVANA_TEST_COMPILE_OPTIONS})
    orvana_unity_build(${name} TESTS)
    if(T_XVFB OR T_GUI)
        orvana_reuse_precompiled_headers(${name} orvana_test_pch_widgets)
    else()
        orvana_reuse_precompiled_headers(${name} orvana_test_pch_qt)
    endif()

    set(labels ${T_LABELS})
    set(props)
    if(T_SERVERS)
        list(APPEND labels servers)
        list(APPEND props FIXTURES_REQUIRED servers)
    endif()
    orvana_discover_tests(${name} "${T_PREFIX}" "${props}")

    # The lister flattens list-valued properties (three variables would
    # become one), so the list-valued ones are set by a script CTest runs
    # after it has defined the discovered tests.
    if(T_XVFB)
        set(platform xcb)
        set(processors 2)
    else()
        set(platform offscreen)
        set(processors 1)
    endif()
    set(env QT_QPA_PLATFORM=${platform} XDG_RUNTIME_DIR=${ORVANA_TEST_RUNTIME_DIR}
        LSAN_OPTIONS=${lsan_options})
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    # ORVANA_TEST_SERVERS names the servers' instance of the run (one per run
    # of CTest, see orvana_test_servers_folder). Like every script CTest
    # reads, written into place by the generate step, and only when changed.
    string(CONCAT content
        "include([==[${PROJECT_SOURCE_DIR}/cmake/TestHomes.cmake]==])\n"
        "if(${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
        "    LABELS [==[${labels}]==]\n"
        "    PROCESSORS ${processors}\n"
        "    TIMEOUT ${ORVANA_TEST_HANG_SECONDS})\n"
        "  orvana_test_servers_folder([==[${ORVANA_TEST_SERVERS_DIR}]==] [==[${ORVANA_TEST_HOMES_DIR}]==] servers)\n"
        "  set(env [==[${env}]==])\n"
        "  list(APPEND env \"ORVANA_TEST_SERVERS=\${servers}\")\n"
        "  foreach(test IN LISTS ${name}_TESTS)\n"
        "    orvana_set_test_home(\"\${test}\" [==[${ORVANA_TEST_HOMES_DIR}]==] \"\${env}\")\n"
        "  endforeach()\n"
        "endif()\n")
    file(GENERATE OUTPUT "${script}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# orvana_add_home_test(<name> COMMAND <command> [<arguments>...]
#                      [PROPERTIES <property> <value>...]): a test of a command
# other than a test program, run through the launcher with a home of its own
# like every test. It is registered when CTest reads its tests, as the tests
# of the test programs are, so that its home lies in that run's folder; an
# argument "@ORVANA_TEST_SERVERS@" stands for the run's servers' instance.
function(orvana_add_home_test name)
    cmake_parse_arguments(H "" "" "COMMAND;PROPERTIES" ${ARGN})
    set(command "[==[${ORVANA_TEST_LAUNCHER}]==]")
    foreach(argument IN LISTS H_COMMAND)
        if(argument STREQUAL "@ORVANA_TEST_SERVERS@")
            string(APPEND command " \"\${servers}\"")
        else()
            string(APPEND command " [==[${argument}]==]")
        endif()
    endforeach()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_home.cmake")
    string(CONCAT content
        "include([==[${PROJECT_SOURCE_DIR}/cmake/TestHomes.cmake]==])\n"
        "orvana_test_servers_folder([==[${ORVANA_TEST_SERVERS_DIR}]==] [==[${ORVANA_TEST_HOMES_DIR}]==] servers)\n"
        "add_test([==[${name}]==] ${command})\n")
    if(H_PROPERTIES)
        set(properties)
        foreach(value IN LISTS H_PROPERTIES)
            string(APPEND properties " [==[${value}]==]")
        endforeach()
        string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
    endif()
    string(APPEND content
        "orvana_set_test_home([==[${name}]==] [==[${ORVANA_TEST_HOMES_DIR}]==] \"\")\n")
    # Written as orvana_add_test's scripts are.
    file(GENERATE OUTPUT "${script}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
