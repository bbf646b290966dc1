include(GoogleTest)

# A program that moves itself into tools/sandbox, with the desktop services that it needs.
function(tarnix_add_sandboxed_program name entry_library)
    cmake_parse_arguments(arg "" "" "NEEDS;SOURCES;LINK;USES" ${ARGN})
    if(NOT arg_SOURCES)
        tarnix_folder_sources(arg_SOURCES)
    endif()
    list(JOIN arg_NEEDS " " needs)
    set(needs_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_needs.cpp)
    file(CONFIGURE OUTPUT ${needs_file} CONTENT "extern const char kSandboxNeeds[] = \"${needs}\";\n")

    add_executable(${name} ${arg_SOURCES} ${needs_file} ${PROJECT_SOURCE_DIR}/cmake/keep_libraries_loaded.cpp)
    target_link_libraries(${name} PRIVATE ${entry_library} ${arg_LINK})
    if(arg_USES)
        add_dependencies(${name} ${arg_USES})
    endif()
endfunction()

# tarnix_add_test(<name> LABEL <label> [NEEDS <tools/sandbox service>...] [TIMEOUT <seconds>]
#                 [FILTER <gtest pattern>] [SOURCES <file>...] [LINK <library>...] [USES <program>...])
#
# Each test case becomes a CTest test and a process of its own; FILTER keeps only the cases that match. The
# target tests_<label> builds all the programs of a label.
function(tarnix_add_test name)
    cmake_parse_arguments(arg "" "LABEL;TIMEOUT;FILTER" "" ${ARGN})
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 180)
    endif()
    if(NOT arg_FILTER)
        set(arg_FILTER "*")
    endif()
    tarnix_add_sandboxed_program(${name} tarnix_test_main ${arg_UNPARSED_ARGUMENTS})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
        TEST_FILTER ${arg_FILTER} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT})

    if(NOT TARGET tests_${arg_LABEL})
        add_custom_target(tests_${arg_LABEL})
    endif()
    add_dependencies(tests_${arg_LABEL} ${name})
endfunction()

# tarnix_add_tests_at_scale(<name> <scale factor> LABEL <label> FILTER <pattern>)
#
# Runs the cases of a tarnix_add_test program that match a gtest pattern once more, with Qt scaling each
# window by the factor. Their names get the ending .AtScale<factor>.
function(tarnix_add_tests_at_scale name scale)
    cmake_parse_arguments(arg "" "LABEL;FILTER" "" ${ARGN})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
        TEST_FILTER ${arg_FILTER} TEST_SUFFIX .AtScale${scale}
        PROPERTIES LABELS ${arg_LABEL} TIMEOUT 180 ENVIRONMENT QT_SCALE_FACTOR=${scale})
endfunction()

# tarnix_add_bench(<name> [NEEDS ...] [SOURCES <file>...] [LINK <library>...] [USES <program>...])
#
# The program bench_<name>, which `scripts/bench <name>` runs. Its sources define `int runBench()`.
function(tarnix_add_bench name)
    tarnix_add_sandboxed_program(bench_${name} tarnix_bench_main ${ARGN})
endfunction()
