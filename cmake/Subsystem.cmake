# kt_subsystem(<target> <alias>
#              [DEPS <public libs...>] [PRIVATE_DEPS <libs...>]
#              [TEST_DEPS <libs...>] [EXCLUDE <regex>] [TEST_SHARDS <n>])
#
# One static library from the *.cpp files of the calling directory (and of its
# Win32/ subfolder), and one GoogleTest binary <target>_tests from tests/*.cpp,
# registered with CTest in shards (see kt_register_tests). Files matching
# EXCLUDE stay out of the library (for sources that belong to a dedicated
# binary).
function(kt_subsystem target alias)
    cmake_parse_arguments(A "" "EXCLUDE;TEST_SHARDS" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Win32/*.cpp)
    if(A_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
    endif()
    if(NOT srcs)
        return() # a directory whose first sources are still to come
    endif()
    add_library(${target} STATIC ${srcs})
    add_library(${alias} ALIAS ${target})
    target_link_libraries(${target} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})

    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(KT_BUILD_TESTS AND tsrcs)
        add_executable(${target}_tests ${tsrcs})
        target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_DEPS}
                              GTest::gtest_main GTest::gmock)
        target_compile_definitions(${target}_tests PRIVATE
            KT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
        kt_register_tests(${target}_tests SHARDS ${A_TEST_SHARDS})
    endif()
endfunction()

# Registers a GoogleTest binary with CTest as a few shards, each one process
# running a share of the binary's tests (GoogleTest's own sharding): starting
# a sanitized process costs far more than most tests, so one process per test
# would spend the run starting processes. Test code is compiled without
# optimisation and with GoogleTest precompiled: the test sources are most of
# the build's time, and the code they check keeps its own flags.
#
# kt_register_tests(<exe> [SHARDS <n>])   (default 4 shards)
function(kt_register_tests exe)
    cmake_parse_arguments(A "" "SHARDS" "" ${ARGN})
    if(NOT A_SHARDS)
        set(A_SHARDS 4)
    endif()
    target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(${exe} PRIVATE -O0)
    endif()
    math(EXPR _last "${A_SHARDS} - 1")
    foreach(i RANGE ${_last})
        # Each shard gets a scratch folder of its own (GoogleTest's TempDir()),
        # so shards and test runs of other build folders never share files.
        # It stays short: tests make Unix sockets in it, whose paths hold at
        # most 107 bytes.
        string(MD5 _build_key "${CMAKE_BINARY_DIR}")
        string(SUBSTRING "${_build_key}" 0 10 _build_key)
        set(_tmp /tmp/kt-${_build_key}/${exe}.${i})
        file(MAKE_DIRECTORY ${_tmp})
        add_test(NAME ${exe}.${i} COMMAND ${exe} --gtest_brief=1
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${exe}.${i} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i};TEST_TMPDIR=${_tmp}/"
            TIMEOUT 600)
    endforeach()
endfunction()

# kt_benchmark(<name> <sources...> LIBS <libs...>)
function(kt_benchmark name)
    cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
    add_executable(bench_${name} ${A_UNPARSED_ARGUMENTS})
    target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()
