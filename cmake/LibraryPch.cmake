# Precompiled standard headers for the library code of the address-sanitized
# build (the test build).
#
# Unoptimised library batches spend most of their compile in the front end,
# and nearly half of that in parsing the same standard headers again for
# every batch. The headers below, the ones most batches include, are parsed
# once per optimisation level into a precompiled header that every library
# of that level reuses (the compiler refuses a precompiled header built with
# another optimisation level or other language options, so it cannot be one
# for all). Only standard headers: a project header in it would make every
# library rebuild when that header changes, and would let a source use a
# declaration it does not include. Other builds compile without it, which
# keeps every source compiling on its own.
set(KT_LIBRARY_PCH_HEADERS
    <algorithm> <array> <atomic> <bit> <cassert> <cctype> <cerrno> <climits> <clocale>
    <cmath> <compare> <concepts> <cstdarg> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <ctime> <cwchar> <cwctype> <exception> <functional> <initializer_list>
    <ios> <iosfwd> <iterator> <limits> <map> <memory> <new> <numbers> <ostream>
    <ratio> <stdexcept> <streambuf> <string> <string_view> <system_error> <tuple>
    <type_traits> <typeinfo> <unordered_map> <utility> <vector>
)

# Libraries whose own compile options differ from their level's shared
# header precompile it for themselves: the platform library gets GTK's
# -pthread, which the compiler refuses to mix with a header built without.
set(KT_LIBRARY_PCH_OWN platform)

# The libraries of the optimised level: every static library of these
# families that is not in KT_UNOPTIMISED_LIBRARIES (now only the tests'
# optimised helpers, <program>_optimised). The optimised level's header
# mostly serves the hot sources of the unoptimised libraries.
set(KT_LIBRARY_PCH_OPTIMISED_PREFIXES paintcore_ geometry_)

# Called once every library target exists, after kt_unoptimise_libraries
# (whose per-source options it must see).
function(kt_library_pch)
    if(NOT KT_SANITIZE STREQUAL "address" OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug"
       OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    _kt_library_pch_target(kt_library_pch_unoptimised -O0)
    _kt_library_pch_target(kt_library_pch_optimised)
    # For the hot sources of the libraries with a header of their own (see
    # _kt_library_pch_use): the optimised level with their -pthread.
    _kt_library_pch_target(kt_library_pch_optimised_pthread -pthread)
    foreach(_lib IN LISTS KT_UNOPTIMISED_LIBRARIES)
        _kt_library_pch_use(${_lib} kt_library_pch_unoptimised)
    endforeach()
    kt_targets_below(_all ${PROJECT_SOURCE_DIR})
    foreach(_lib IN LISTS _all)
        get_target_property(_type ${_lib} TYPE)
        if(NOT _type STREQUAL "STATIC_LIBRARY" OR _lib IN_LIST KT_UNOPTIMISED_LIBRARIES)
            continue()
        endif()
        foreach(_prefix IN LISTS KT_LIBRARY_PCH_OPTIMISED_PREFIXES)
            if(_lib MATCHES "^${_prefix}")
                _kt_library_pch_use(${_lib} kt_library_pch_optimised)
            endif()
        endforeach()
    endforeach()
endfunction()

# A precompiled header of its own, with the options its users add to the
# build's: the optimisation level and nothing else. Without a time stamp
# inside, the compiler cache can keep it and the compiles that read it.
function(_kt_library_pch_target name)
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/LibraryPch.cpp)
    target_precompile_headers(${name} PRIVATE ${KT_LIBRARY_PCH_HEADERS})
    target_compile_options(${name} PRIVATE ${ARGN} "SHELL:-Xclang -fno-pch-timestamp")
endfunction()

function(_kt_library_pch_use lib pch)
    if(NOT TARGET ${lib})
        return()
    endif()
    if(lib IN_LIST KT_LIBRARY_PCH_OWN)
        target_precompile_headers(${lib} PRIVATE ${KT_LIBRARY_PCH_HEADERS})
        target_compile_options(${lib} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    else()
        target_precompile_headers(${lib} REUSE_FROM ${pch})
    endif()
    # A source with options of its own (another optimisation level, another
    # instruction set) compiles without its library's header. One that only
    # brings an unoptimised library back to the build's level (the hot
    # sources of cmake/Unoptimised.cmake) reads the optimised level's header
    # instead, with -pthread in a library that has a header of its own for
    # it: each of those sources spent one to two seconds parsing the
    # standard headers again.
    separate_arguments(_build_level NATIVE_COMMAND "${CMAKE_CXX_FLAGS_DEBUG}")
    set(_level_pch kt_library_pch_optimised)
    if(lib IN_LIST KT_LIBRARY_PCH_OWN)
        set(_level_pch kt_library_pch_optimised_pthread)
    endif()
    kt_target_source_paths(_srcs ${lib})
    foreach(_src IN LISTS _srcs)
        get_source_file_property(_options ${_src} TARGET_DIRECTORY ${lib} COMPILE_OPTIONS)
        if(NOT _options)
            continue()
        endif()
        set_source_files_properties(${_src} TARGET_DIRECTORY ${lib}
                                    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        if(_options STREQUAL _build_level AND pch STREQUAL "kt_library_pch_unoptimised")
            _kt_library_pch_for_source(${lib} ${_src} ${_level_pch})
        endif()
    endforeach()
endfunction()

# Gives one source of lib the precompiled header of target pch, by hand: a
# target reuses one header for all its sources. The options are the ones
# CMake gives a target that reuses a header, its files where CMake puts
# them for the target that makes it with a single-configuration generator
# (the presets' Ninja; a multi-configuration one adds a folder per
# configuration, and the sources then keep compiling without a header).
# They go in as one string: a source's option list would fold the repeated
# -Xclang.
function(_kt_library_pch_for_source lib src pch)
    if(CMAKE_CONFIGURATION_TYPES)
        return()
    endif()
    get_target_property(_dir ${pch} BINARY_DIR)
    set(_hxx ${_dir}/CMakeFiles/${pch}.dir/cmake_pch.hxx)
    set_property(SOURCE ${src} TARGET_DIRECTORY ${lib} APPEND_STRING PROPERTY COMPILE_FLAGS
                 " -Winvalid-pch -Xclang -include-pch -Xclang ${_hxx}.pch -Xclang -include -Xclang ${_hxx}")
    set_property(SOURCE ${src} TARGET_DIRECTORY ${lib} APPEND PROPERTY OBJECT_DEPENDS
                 ${_hxx} ${_hxx}.pch)
    add_dependencies(${lib} ${pch})
endfunction()

# Every target defined in a folder and the folders below it (the edited
# sources' list walks them too).
function(kt_targets_below out dir)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub IN LISTS _subdirs)
        kt_targets_below(_below ${_sub})
        list(APPEND _targets ${_below})
    endforeach()
    set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# A target's sources as full, normalised paths (generator expressions left
# out), the form source properties are set by for that target.
function(kt_target_source_paths out target)
    get_target_property(_srcs ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_paths)
    if(NOT _srcs)
        set(_srcs)
    endif()
    foreach(_src IN LISTS _srcs)
        if(_src MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_dir} NORMALIZE)
        list(APPEND _paths ${_src})
    endforeach()
    set(${out} ${_paths} PARENT_SCOPE)
endfunction()
