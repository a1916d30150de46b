# Compiler, linker and cache settings shared by every target.

# The compilers' heaps go on transparent huge pages. Parsing a unity batch
# touches a few hundred megabytes of small allocations, and on 4 KiB pages
# clang took five to nine times as many page faults, and TLB misses with
# them: with huge pages the test build's compiles take about 8 % less
# processor time under glibc's malloc and 11 % less under jemalloc, which
# backs all its memory with huge pages and gives none back (a compiler
# lives for seconds); gcc's take about 5 % less. The price is a compiler's
# peak memory, some 50 MB more (1.24 GB to 1.29 GB for the largest batch).
# jemalloc is preloaded into the compiler alone, never into the sanitized
# tools the build runs, whose runtime must own malloc; glibc's tunable is
# the fallback where jemalloc is missing. Without transparent huge pages
# the tunable does nothing and jemalloc is only another allocator; an older
# glibc ignores a tunable it does not know; the objects come out byte for
# byte the same. A build configured under a tool that preloads a library
# of its own (or with tunables of its own) leaves the compilers'
# environment alone, so that the tool still reaches them.
if(NOT "$ENV{LD_PRELOAD}$ENV{GLIBC_TUNABLES}" STREQUAL "")
    set(_kt_compiler_env)
else()
    find_library(KT_JEMALLOC NAMES libjemalloc.so.2)
    mark_as_advanced(KT_JEMALLOC)
    if(KT_JEMALLOC)
        set(_kt_malloc_conf thp:always,metadata_thp:always,dirty_decay_ms:-1,muzzy_decay_ms:-1)
        set(_kt_compiler_env LD_PRELOAD=${KT_JEMALLOC} MALLOC_CONF=${_kt_malloc_conf})
    else()
        set(_kt_compiler_env GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
    endif()
endif()

find_program(KT_ENV env)
mark_as_advanced(KT_ENV)
if(KT_ENV)
    set(_kt_env ${KT_ENV})
else()
    set(_kt_env ${CMAKE_COMMAND} -E env)
endif()

find_program(KT_CCACHE ccache)
if(KT_CCACHE)
    # The base directory makes cached objects reusable from a checkout in
    # another folder (CI clones, worktrees). The depend mode keys a result
    # by the dependency list the compiler writes anyway (-MD) instead of
    # running the preprocessor once more on every miss: on an empty cache
    # that second pass over every source was about a twentieth of the
    # build's processor time.
    set(_launcher ${_kt_env} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
                  CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
                  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                  ${_kt_compiler_env} ${KT_CCACHE})
else()
    set(_launcher ${_kt_env} ${_kt_compiler_env})
endif()
set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})

# Static libraries as thin archives: they name the objects beside them
# instead of holding a second copy (a quarter of a gigabyte in the test
# build), and the linker reads the objects where they are.
foreach(_lang C CXX)
    set(CMAKE_${_lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${_lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

find_program(KT_LLD ld.lld)
if(KT_LLD)
    add_link_options(-fuse-ld=lld)
endif()

add_compile_options(
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2 -Werror
    # Several pixel routines are defined to single-precision rounding: no
    # fused multiply-add, no fast-math anywhere.
    -ffp-contract=off -fno-fast-math
)
# gcc 12 reports false positives from the standard library at -O2/-O3.
# Optimised test code drops four more of its checks (_kt_test_code_options
# in cmake/Subsystem.cmake); the few library sources and benchmarks where
# gcc misreads a string concatenation as an overlapping copy drop
# -Wrestrict alone, each with $<${KT_GCC_OPTIMISED}:...> where it is built.
set(KT_GCC_OPTIMISED $<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>)
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow>
                    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)

# In a unity build every source is an included file, and gcc then warns of
# any class whose base lives in an anonymous namespace (GoogleTest fixtures
# in particular), as it would for such a class in a header. C sources go
# without: gcc takes a C++-only option given after -Werror as an error.
if(CMAKE_UNITY_BUILD)
    add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

if(KT_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    # clang 14's runtime looks for stack use after return only when
    # ASAN_OPTIONS asks for it (detect_stack_use_after_return=1), which no
    # run of ours does; the frames it would need were still set up, behind
    # a test of that option, in every function with a local on the stack:
    # some 7 % of the test code's compile and 4 % of the optimised
    # libraries', for code that never ran.
    add_compile_options($<$<CXX_COMPILER_ID:Clang>:-fsanitize-address-use-after-return=never>)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(KT_SANITIZED_BUILD=1 KT_ASAN_BUILD=1)
    # The test build links some fifty sanitized programs of about 100 MB
    # each, and a full disk stops the build. As position-independent
    # executables a quarter of each was dynamic relocations (one for every
    # pointer in the undefined-behaviour checks' static data), resolved at
    # every start; fixed-address programs need none and link faster.
    # The debug sections stay uncompressed (about an eighth more on disk):
    # the leak check at the exit of a process that has suppressed leaks
    # (fontconfig's, GLib's) starts the symbolizer, which matches each
    # stack's frames by name and would first inflate every compressed
    # debug section of the program, nearly half of its time, in some
    # hundred and seventy test processes; the linker saves the compression
    # too.
    add_link_options(-no-pie)
elseif(KT_SANITIZE STREQUAL "fuzz")
    # The fuzz preset: clang's coverage hooks for libFuzzer in every library,
    # with the address and undefined-behaviour sanitizers; the harnesses
    # link the fuzzer's own main (fuzz/CMakeLists.txt).
    # Warnings stay visible but do not stop this build: the test build
    # (asan) is the one held to -Werror.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -Wno-error)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(KT_SANITIZED_BUILD=1 KT_ASAN_BUILD=1 KT_FUZZ_BUILD=1)
elseif(KT_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(KT_SANITIZED_BUILD=1 KT_TSAN_BUILD=1)
elseif(NOT KT_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KT_SANITIZE must be empty, address, fuzz or thread")
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Every address-sanitized program and loadable module carries the leak
# checker's defaults of SanitizerOptions.cpp, as an object of its own: the
# sanitizer runtime defines the same function weakly, so a member of an
# archive would never be taken. Created before any other target.
if(KT_SANITIZE STREQUAL "address" OR KT_SANITIZE STREQUAL "fuzz")
    add_library(kt_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
    set(_kt_linked_type "$<TARGET_PROPERTY:TYPE>")
    link_libraries("$<$<OR:$<STREQUAL:${_kt_linked_type},EXECUTABLE>,$<STREQUAL:${_kt_linked_type},MODULE_LIBRARY>,$<STREQUAL:${_kt_linked_type},SHARED_LIBRARY>>:kt_sanitizer_options>")
endif()
