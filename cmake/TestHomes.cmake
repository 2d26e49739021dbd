# A home of its own for each test: HOME and the XDG configuration, data and
# cache homes (where QStandardPaths, QSettings, Qt WebEngine, Mesa, fontconfig
# and the desktop's libraries write) point into a folder of the test's own
# under <build>/test-homes, so that no test writes into the home of whoever
# runs the suite and none finds what another test left there. The tests of
# orvana_add_test get a fresh one at each run of CTest, in a run folder of its
# own (two runs side by side in one build folder keep apart); scripts/test.sh
# removes the run folders of a day ago. Used by cmake/Testing.cmake, and by
# the scripts it registers, which CTest reads with the list of tests.

# The home of `test` under `parent`, made with its XDG folders; its path in `out`.
function(orvana_make_test_home test parent out)
    string(MAKE_C_IDENTIFIER "${test}" folder)
    # A name within what a file system takes, still one per test.
    string(LENGTH "${folder}" length)
    if(length GREATER 96)
        string(MD5 hash "${test}")
        string(SUBSTRING "${folder}" 0 79 folder)
        string(SUBSTRING "${hash}" 0 16 hash)
        set(folder "${folder}_${hash}")
    endif()
    set(home "${parent}/${folder}")
    file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share" "${home}/.cache")
    set(${out} "${home}" PARENT_SCOPE)
endfunction()

# `env` with the variables that point a program at the home `home`, in `out`.
function(orvana_home_environment home env out)
    list(APPEND env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache")
    set(${out} "${env}" PARENT_SCOPE)
endfunction()

# At CTest's run: sets the ENVIRONMENT of `test` to `env` (a list of
# NAME=value) and a fresh home in this run's folder under `root`.
function(orvana_set_test_home test root env)
    get_property(run GLOBAL PROPERTY ORVANA_TEST_HOMES_RUN)
    if(NOT run)
        string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
        string(RANDOM LENGTH 8 tag)
        set(run "${root}/run-${stamp}-${tag}")
        set_property(GLOBAL PROPERTY ORVANA_TEST_HOMES_RUN "${run}")
    endif()
    orvana_make_test_home("${test}" "${run}" home)
    orvana_home_environment("${home}" "${env}" env)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${env}")
endfunction()
