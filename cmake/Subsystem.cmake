# kt_subsystem(<target> <alias>
#              [DEPS <public libs...>] [PRIVATE_DEPS <libs...>]
#              [TEST_DEPS <libs...>] [EXCLUDE <regex>] [TEST_SHARDS <n>]
#              [TEST_ALONE <tests...>])
#
# One static library from the *.cpp files of the calling directory (and of its
# Win32/ subfolder), and one GoogleTest binary <target>_tests from tests/*.cpp,
# registered with CTest in shards, the TEST_ALONE tests as entries of their
# own (see kt_register_tests). TEST_SHARDS 1 suits a library whose tests
# take up to about three seconds of processor time in all, and 2 up to
# about six: one process runs them, where shards would each pay a sanitized
# start and exit and every first use again (a shard costs some 0.1 to 0.3 s
# more than its tests). Only tests that pass in any order (run the program
# with --gtest_shuffle) can share fewer processes safely. Files matching
# EXCLUDE stay out of the library (for sources that belong to a dedicated
# binary).
#
# The presets build in unity batches (CMAKE_UNITY_BUILD): up to 32 sources
# of one library, and up to 64 of one test program (see kt_register_tests),
# compile as one (fewer parses of the same headers, fewer copies of the
# same inline code; still enough batches to keep two cores busy), and which
# sources meet changes as files come and go. So no two
# sources of one library, nor of its tests, define the same file-local name
# (anonymous namespace or static) or open a namespace that brings such a
# name into view.
function(kt_subsystem target alias)
    cmake_parse_arguments(A "" "EXCLUDE;TEST_SHARDS" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ALONE" ${ARGN})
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
        kt_register_tests(${target}_tests SHARDS ${A_TEST_SHARDS} ALONE ${A_TEST_ALONE})
        # Decided once the list of unoptimised libraries is known (the end of
        # the top-level CMakeLists.txt).
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                       CALL _kt_link_optimised_first [[${target}_tests]] [[${target}]])")
    endif()
endfunction()

# kt_link_first(<exe> <static libs...>)
#
# Links the libraries' objects ahead of the program's own. An inline function
# that the compiler kept out of line is defined again in every object that
# calls it, and the linker keeps the first definition it reads: with the test
# objects first, the unoptimised copy of a test source replaced the library's
# optimised one inside the library's own loops too (a tiled image's pixel
# look-up and its accessors, vector and array members in the geometry
# kernel), which made some tests twice as slow. Every object of the listed
# libraries is linked, used or not.
function(kt_link_first exe)
    foreach(_lib IN LISTS ARGN)
        # One option, so that CMake does not fold the repeated flags.
        target_link_options(${exe} PRIVATE
            "SHELL:-Wl,--whole-archive $<TARGET_FILE:${_lib}> -Wl,--no-whole-archive")
    endforeach()
endfunction()

# A subsystem's tests link its library first unless it is listed in
# KT_UNOPTIMISED_LIBRARIES. Only the address-sanitized Debug build (the test
# build) compiles the listed libraries unoptimised, and an unoptimised
# library's copies are no better than the test code's; in the other builds
# every library keeps the build type's optimisation, listed or not, and the
# listed ones are still not linked first, except paint core and geometry
# (KT_UNOPTIMISED_CORE_LIBRARIES), whose loops need their own copies there.
function(_kt_link_optimised_first exe lib)
    if(NOT lib IN_LIST KT_UNOPTIMISED_LIBRARIES)
        kt_link_first(${exe} ${lib})
    elseif(lib IN_LIST KT_UNOPTIMISED_CORE_LIBRARIES
           AND NOT (KT_SANITIZE STREQUAL "address" AND CMAKE_BUILD_TYPE STREQUAL "Debug"))
        kt_link_first(${exe} ${lib})
    endif()
endfunction()

# Registers a GoogleTest binary with CTest as a few shards, each one process
# running a share of the binary's tests (GoogleTest's own sharding): starting
# a sanitized process costs far more than most tests, so one process per test
# would spend the run starting processes. Test code is compiled without
# optimisation and with GoogleTest precompiled once for every test binary:
# the test sources are most of the build's time, and the code they check
# keeps its own flags.
#
# X11 marks tests that need a real X server: each shard then runs on a
# virtual server of its own (cmake/OwnXServer.sh), with the X11 backend and
# Mesa's software rasteriser, so X11 shards run side by side like any others.
# Every test carries a label: x11 for those, unit for the rest.
#
# ALONE names tests (Suite.Name) that take minutes each: each one runs as an
# entry of its own, <exe>.<Suite.Name>, that starts before the shards, and the
# shards leave them out. An item written <pattern>=<filter> names its entry
# and the shards' exclusion by the pattern but runs only what the filter
# picks, so an entry can hold back some of the tests its pattern covers. A shard holding one of them would otherwise come
# near its time-out on a busy machine, and start last it would end the run
# last.
#
# Entries start longest first (CTest's COST, highest first). A build folder
# without CTest's record of earlier times (Testing/Temporary/CTestCostData.txt,
# as in a fresh clone) would start the entries in the order they were added,
# the slow application programs last, which ended the label on one busy core
# while the other waited. There the shards of the programs below get the
# processor seconds one of their shards takes in the sanitized build,
# roughly, as a first guess; once the record exists (configured again after
# a test run) they get none, since a COST set by the project takes the place
# of the recorded times. The ALONE entries always carry 1000.
set(KT_TEST_SHARD_COSTS
    app_program_tests=9 app_fileio_tests=6 app_layerpane_tests=5 app_guides_tests=4
    bridge_tests=4 geometry_kernel_tests=4 platform_tests=4 geometry_algorithms_tests=3
    paintcore_stores_tests=3 paintcore_paintops_tests=3 paintcore_layers_tests=3
    paintcore_pixel_tests=2 paintcore_manager_tests=2 app_editors_tests=2 app_dialogs_tests=2
    app_online_tests=2 base_os_tests=2)

#
# DESKTOP names GoogleTest filters of X11 tests about life under a window
# manager: they leave the shards and run as entries of their own, once under
# each manager of KT_DESKTOP_MANAGERS and once on a bare server.
#
# The shards' server gets the window manager KT_X11_WINDOW_MANAGER (openbox,
# xfwm4 or none; cmake/OwnXServer.sh starts it), as a painter's desktop has
# one. WINDOW_MANAGER names another for one program's shards: the window
# layer's own suites and the document window's pin the bare server's
# behaviour (no frames, no work area, a window viewable as soon as it is
# mapped), and the desktop entries above run the same program and the
# layer's dialogs under every manager and on a bare server, so both stay
# covered.
set(KT_X11_WINDOW_MANAGER openbox CACHE STRING "Window manager of the X11 test shards' servers")
set(KT_DESKTOP_MANAGERS "openbox;xfwm4" CACHE STRING "Window managers the desktop tests run under")

# The environment that gives a test entry its folder as the scratch folder
# (GoogleTest's TempDir()) and as the user's temporary and runtime folders:
# the program keeps there its start-up lock, its DDE sockets and the socket
# by which its instances find each other's windows, all per user. Shared by
# every test process of the machine, one entry's FindWindowW found the
# windows of another's programs and its DDE clients reached their servers.
macro(_kt_private_folders folder)
    set(_private "TEST_TMPDIR=${folder}/;TMPDIR=${folder};XDG_RUNTIME_DIR=${folder}")
endmacro()

# Every entry's time-out. The thread sanitizer runs the same code several
# times slower than the other builds (it records every memory access and
# every lock), so its entries get three times as long: on a loaded machine a
# file-format shard took more than ten minutes.
if(KT_SANITIZE STREQUAL "thread")
    set(KT_TEST_TIMEOUT 1800)
else()
    set(KT_TEST_TIMEOUT 600)
endif()

# kt_register_tests(<exe> [SHARDS <n>] [X11] [WINDOW_MANAGER <name>] [ALONE <tests...>]
#                   [DESKTOP <filters...>])
# (default 4 shards)
function(kt_register_tests exe)
    cmake_parse_arguments(A "X11" "SHARDS;WINDOW_MANAGER" "ALONE;DESKTOP" ${ARGN})
    set(_shard_wm ${KT_X11_WINDOW_MANAGER})
    if(A_WINDOW_MANAGER)
        set(_shard_wm ${A_WINDOW_MANAGER})
    endif()
    if(NOT A_SHARDS)
        set(A_SHARDS 4)
    endif()
    _kt_test_pch()
    target_precompile_headers(${exe} REUSE_FROM kt_test_pch)
    # Test programs take unity batches twice the libraries' size: their
    # batches are unoptimised, so a larger one costs little more to compile
    # while each batch saved is one more parse of GoogleTest, the headers
    # under test and their inline code. The largest test program still
    # compiles as three batches.
    if(CMAKE_UNITY_BUILD_BATCH_SIZE)
        math(EXPR _batch "${CMAKE_UNITY_BUILD_BATCH_SIZE} * 2")
        set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE ${_batch})
    endif()
    target_link_libraries(${exe} PRIVATE kt_test_instances)
    _kt_test_code_options(${exe})
    set(_command ${exe})
    set(_label unit)
    set(_env)
    if(A_X11)
        set(_command ${PROJECT_SOURCE_DIR}/cmake/OwnXServer.sh $<TARGET_FILE:${exe}>)
        set(_label x11)
        set(_env PLAT_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1)
    endif()
    set(_excluded ${A_DESKTOP})
    foreach(_name IN LISTS A_ALONE)
        string(REGEX REPLACE "=.*$" "" _name "${_name}")
        list(APPEND _excluded ${_name})
    endforeach()
    # Each shard gets a scratch folder of its own (GoogleTest's TempDir()),
    # so shards and test runs of other build folders never share files.
    # It stays short: tests make Unix sockets in it, whose paths hold at
    # most 107 bytes.
    string(MD5 _build_key "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${_build_key}" 0 10 _build_key)
    set(_shard_filter)
    if(_excluded)
        list(JOIN _excluded ":" _alone)
        set(_shard_filter "--gtest_filter=-${_alone}")
    endif()
    set(_cost 0)
    if(NOT EXISTS ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
        foreach(_entry IN LISTS KT_TEST_SHARD_COSTS)
            if(_entry MATCHES "^${exe}=([0-9]+)$")
                set(_cost ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endif()
    math(EXPR _last "${A_SHARDS} - 1")
    foreach(i RANGE ${_last})
        set(_tmp /tmp/kt-${_build_key}/${exe}.${i})
        file(MAKE_DIRECTORY ${_tmp})
        _kt_private_folders(${_tmp})
        add_test(NAME ${exe}.${i} COMMAND ${_command} --gtest_brief=1 ${_shard_filter}
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${exe}.${i} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i};${_private}"
            LABELS ${_label}
            TIMEOUT ${KT_TEST_TIMEOUT}
            COST ${_cost})
        if(_env)
            set_property(TEST ${exe}.${i} APPEND PROPERTY ENVIRONMENT ${_env}
                         KT_WINDOW_MANAGER=${_shard_wm})
        endif()
    endforeach()
    if(A_DESKTOP)
        list(JOIN A_DESKTOP ":" _desktop)
        foreach(_wm IN LISTS KT_DESKTOP_MANAGERS ITEMS none)
            set(_tmp /tmp/kt-${_build_key}/${exe}.d${_wm})
            file(MAKE_DIRECTORY ${_tmp})
            _kt_private_folders(${_tmp})
            add_test(NAME ${exe}.desktop.${_wm} COMMAND ${_command} --gtest_brief=1
                     --gtest_filter=${_desktop} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
            set_tests_properties(${exe}.desktop.${_wm} PROPERTIES
                ENVIRONMENT "${_private};KT_WINDOW_MANAGER=${_wm}"
                LABELS ${_label}
                TIMEOUT ${KT_TEST_TIMEOUT}
                COST 100)
            set_property(TEST ${exe}.desktop.${_wm} APPEND PROPERTY ENVIRONMENT ${_env})
        endforeach()
    endif()
    set(_n 0)
    foreach(_name IN LISTS A_ALONE)
        set(_filter ${_name})
        if(_name MATCHES "^([^=]+)=(.+)$")
            set(_name ${CMAKE_MATCH_1})
            set(_filter ${CMAKE_MATCH_2})
        endif()
        # Numbered, not named: socket paths in the folder must stay short.
        set(_tmp /tmp/kt-${_build_key}/${exe}.a${_n})
        math(EXPR _n "${_n} + 1")
        file(MAKE_DIRECTORY ${_tmp})
        _kt_private_folders(${_tmp})
        add_test(NAME ${exe}.${_name} COMMAND ${_command} --gtest_brief=1 --gtest_filter=${_filter}
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${exe}.${_name} PROPERTIES
            ENVIRONMENT "${_private}"
            LABELS ${_label}
            TIMEOUT ${KT_TEST_TIMEOUT}
            COST 1000)
        if(_env)
            set_property(TEST ${exe}.${_name} APPEND PROPERTY ENVIRONMENT ${_env}
                         KT_WINDOW_MANAGER=${_shard_wm})
        endif()
    endforeach()
    if(NOT A_X11)
        # Checked once the folder is read, after any properties it sets.
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL _kt_share_display [[${exe}]] ${_last})")
    endif()
endfunction()

# GoogleTest and GoogleMock precompiled once for every test binary of the
# build (the test binaries share their compile options), with the commonest
# comparison and printing helpers declared as instantiated once, in
# kt_test_instances, which every test binary links (cmake/TestPch.h).
function(_kt_test_pch)
    if(TARGET kt_test_pch)
        return()
    endif()
    add_library(kt_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
    target_link_libraries(kt_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(kt_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestPch.h)
    _kt_test_code_options(kt_test_pch)
    add_library(kt_test_instances STATIC ${PROJECT_SOURCE_DIR}/cmake/TestInstances.cpp)
    target_link_libraries(kt_test_instances PRIVATE GTest::gtest GTest::gmock)
    _kt_test_code_options(kt_test_instances)
endfunction()

# Test code is compiled without optimisation; in the address-sanitized build
# it also goes without use-after-scope checks and calls the sanitizer's
# checking functions instead of inlining every check: generating that
# inline code for -O0 test sources was most of the build's time, while the
# code under test keeps every check. The precompiled header gets the same
# options, or the compiler would refuse it.
function(_kt_test_code_options target)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(${target} PRIVATE -O0)
    endif()
    # gcc 12 reports false positives from the standard library in optimised
    # test code (std::string, std::vector and std::function inlined into
    # large test bodies, a test's own replacement of operator new and delete
    # inlined into its callers). Library code and the unoptimised builds keep
    # the array-bounds, restrict, overread, non-heap free and new/delete
    # pairing checks.
    target_compile_options(${target} PRIVATE
                           $<${KT_GCC_OPTIMISED}:-Wno-array-bounds> $<${KT_GCC_OPTIMISED}:-Wno-restrict>
                           $<${KT_GCC_OPTIMISED}:-Wno-stringop-overread>
                           $<${KT_GCC_OPTIMISED}:-Wno-mismatched-new-delete>
                           $<${KT_GCC_OPTIMISED}:-Wno-free-nonheap-object>)
    if(NOT KT_SANITIZE STREQUAL "address")
        return()
    endif()
    target_compile_options(${target} PRIVATE -fno-sanitize-address-use-after-scope)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE --param=asan-instrumentation-with-call-threshold=0)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE
                               "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
    endif()
endfunction()

# kt_test_sources_optimised(<sources...>)
#
# Test sources that hold only the heavy loops of their tests (seeded data
# generators, per-pixel models, reference searches) compile with the build
# type's own flags, optimised like the code under test, instead of without
# optimisation: unoptimised, their call chains were most of some tests' time,
# while what they compute stays the same (floating point is not contracted in
# either). Call it from the folder that adds the sources, after they joined
# their test program.
#
# They leave the program for a static library of their own, <program>_optimised,
# compiled outside the unity batches and the test PCH (which is built
# unoptimised) and without the test code's options, so that the sanitizer's
# checks are inlined as in the code under test rather than made calls; the
# program links its objects first (kt_link_first). Inside the program, their
# inline functions and template instances (a random engine, vector and
# string members) would otherwise lose to the unoptimised copies that the
# program's own objects make and that the linker reads first, and the heavy
# loops would call those.
function(kt_test_sources_optimised)
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        return()
    endif()
    set(_wanted)
    foreach(_src IN LISTS ARGN)
        get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND _wanted ${_abs})
    endforeach()
    get_directory_property(_targets BUILDSYSTEM_TARGETS)
    foreach(_exe IN LISTS _targets)
        get_target_property(_type ${_exe} TYPE)
        if(NOT _type STREQUAL "EXECUTABLE")
            continue()
        endif()
        get_target_property(_srcs ${_exe} SOURCES)
        set(_kept)
        set(_moved)
        foreach(_src IN LISTS _srcs)
            get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
            if(_abs IN_LIST _wanted)
                list(APPEND _moved ${_abs})
            else()
                list(APPEND _kept ${_src})
            endif()
        endforeach()
        if(NOT _moved)
            continue()
        endif()
        set_property(TARGET ${_exe} PROPERTY SOURCES ${_kept})
        set(_lib ${_exe}_optimised)
        add_library(${_lib} STATIC ${_moved})
        set_target_properties(${_lib} PROPERTIES UNITY_BUILD OFF)
        # What the program's sources see: its include folders and
        # definitions and those its libraries bring, not its options.
        target_include_directories(${_lib} PRIVATE
                                   $<TARGET_PROPERTY:${_exe},INCLUDE_DIRECTORIES>)
        target_compile_definitions(${_lib} PRIVATE
                                   $<TARGET_PROPERTY:${_exe},COMPILE_DEFINITIONS>)
        target_link_libraries(${_lib} PRIVATE GTest::gtest GTest::gmock)
        target_link_libraries(${_exe} PRIVATE ${_lib})
        kt_link_first(${_exe} ${_lib})
    endforeach()
endfunction()

# Shards labelled x11 by hand instead of registered with X11 have no server
# of their own: they use the one scripts/test offers, one at a time.
function(_kt_share_display exe last)
    foreach(i RANGE ${last})
        get_test_property(${exe}.${i} LABELS _labels)
        if("x11" IN_LIST _labels)
            set_property(TEST ${exe}.${i} APPEND PROPERTY RESOURCE_LOCK x11_display)
        endif()
    endforeach()
endfunction()

# kt_benchmark(<name> <sources...> LIBS <libs...>)
#
# The benchmark program bench_<name>. With KT_BENCH_COMPILE_ONLY (the
# sanitized test build) its sources are checked but never linked, outside
# the default target, by the target bench_compile: a benchmark timed under
# sanitizers means nothing, yet every benchmark must still compile. The
# compiler checks them without generating code (cmake/SyntaxCheck.sh), with
# Google Benchmark and the common standard headers precompiled once, and
# without instrumentation or debug information. A benchmark whose libraries
# bring flags that change the language (MagickCore's OpenMP, say) sets
# DISABLE_PRECOMPILE_HEADERS: clang 14 crashes on a precompiled header built
# without them. A benchmark sets our code beside a foreign library whose
# headers use the same names, so its sources never share a unity batch.
function(kt_benchmark name)
    cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
    if(KT_BENCH_COMPILE_ONLY)
        _kt_bench_pch()
        add_library(bench_${name} OBJECT EXCLUDE_FROM_ALL ${A_UNPARSED_ARGUMENTS})
        _kt_bench_check_options(bench_${name})
        target_precompile_headers(bench_${name} REUSE_FROM kt_bench_pch)
        set_target_properties(bench_${name} PROPERTIES CXX_COMPILER_LAUNCHER
            "${PROJECT_SOURCE_DIR}/cmake/SyntaxCheck.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
        add_dependencies(bench_compile bench_${name})
    else()
        add_executable(bench_${name} ${A_UNPARSED_ARGUMENTS})
    endif()
    set_target_properties(bench_${name} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()

# The options of the benchmarks' check-only build; the precompiled header
# gets the same, or the compiler would refuse it.
function(_kt_bench_check_options target)
    target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
endfunction()

# Google Benchmark and the standard headers most benchmarks include,
# precompiled once for every benchmark checked by bench_compile.
function(_kt_bench_pch)
    if(TARGET kt_bench_pch)
        return()
    endif()
    add_library(kt_bench_pch OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/BenchPch.cpp)
    target_link_libraries(kt_bench_pch PRIVATE benchmark::benchmark)
    target_precompile_headers(kt_bench_pch PRIVATE
        <benchmark/benchmark.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint>
        <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <mutex> <random> <string>
        <vector>)
    _kt_bench_check_options(kt_bench_pch)
    # Without a time stamp inside, the compiler cache can keep it.
    target_compile_options(kt_bench_pch PRIVATE
        "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
    add_dependencies(bench_compile kt_bench_pch)
endfunction()
