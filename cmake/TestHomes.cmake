# A home of its own for each test: HOME and the XDG configuration, data and
# cache homes (where QStandardPaths, QSettings, Qt WebEngine, Mesa, fontconfig
# and the desktop's libraries write) point into a folder of the test's own,
# so that no test writes into the home of whoever runs the suite and none
# finds what another test left there. Each run of CTest has a run folder of
# its own under <build>/test-homes (two runs side by side in one build folder
# keep apart), or the one scripts/test.sh names in ORVANA_TEST_HOMES_RUN; the
# tests' homes are <run>/tests/<test>. Only their paths are set here, when
# CTest reads its list of tests: cmake/test-launcher.sh makes a test's
# folders when the test starts. scripts/test.sh removes the run folders of a
# day ago. The run's loopback mail servers are its own too: an instance in a
# folder of the build's test-servers folder named after the run's folder
# (orvana_test_servers_folder, tests/servers/README.md). Used by the scripts
# cmake/Testing.cmake registers with CTest.

# The home of `test` in the run folder `run`, in `out`.
function(orvana_test_home_path test run out)
    string(MAKE_C_IDENTIFIER "${test}" folder)
    # A name within what a file system takes, still one per test.
    string(LENGTH "${folder}" length)
    if(length GREATER 96)
        string(MD5 hash "${test}")
        string(SUBSTRING "${folder}" 0 79 folder)
        string(SUBSTRING "${hash}" 0 16 hash)
        set(folder "${folder}_${hash}")
    endif()
    set(${out} "${run}/tests/${folder}" PARENT_SCOPE)
endfunction()

# `env` with the variables that point a program at the home `home`, in `out`.
function(orvana_home_environment home env out)
    list(APPEND env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache")
    set(${out} "${env}" PARENT_SCOPE)
endfunction()

# At CTest's start: this run's folder under `root`, in `out`.
function(orvana_test_run root out)
    get_property(run GLOBAL PROPERTY ORVANA_TEST_HOMES_RUN)
    if(NOT run)
        if(DEFINED ENV{ORVANA_TEST_HOMES_RUN} AND NOT "$ENV{ORVANA_TEST_HOMES_RUN}" STREQUAL "")
            set(run "$ENV{ORVANA_TEST_HOMES_RUN}")
        else()
            string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
            string(RANDOM LENGTH 8 tag)
            set(run "${root}/run-${stamp}-${tag}")
        endif()
        set_property(GLOBAL PROPERTY ORVANA_TEST_HOMES_RUN "${run}")
    endif()
    set(${out} "${run}" PARENT_SCOPE)
endfunction()

# At CTest's start: the folder of this run's instance of the loopback mail
# servers (tests/servers) below `servers`, the build's test-servers folder,
# in `out`. Each run of CTest starts and stops its own instance, so two runs
# side by side in one build folder keep apart there too; the folder is named
# after the run's folder under `root` (scripts/test.sh's second try has one
# inside the first's).
function(orvana_test_servers_folder servers root out)
    orvana_test_run("${root}" run)
    get_filename_component(name "${run}" NAME)
    string(MD5 hash "${run}")
    string(SUBSTRING "${hash}" 0 8 hash)
    set(${out} "${servers}/${name}-${hash}" PARENT_SCOPE)
endfunction()

# At CTest's start: sets the ENVIRONMENT of `test` to `env` (a list of
# NAME=value) and the test's home in this run's folder under `root`.
function(orvana_set_test_home test root env)
    orvana_test_run("${root}" run)
    orvana_test_home_path("${test}" "${run}" home)
    orvana_home_environment("${home}" "${env}" env)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${env}")
endfunction()
