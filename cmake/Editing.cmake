# Sources a developer is editing, compiled on their own instead of in their
# unity batch.
#
# A batch holds up to 32 sources, and an edit of any one recompiles all of
# them: up to a minute for an optimised paint core or geometry batch under
# the sanitizers. Named here, a source compiles alone (with its target's
# precompiled headers), so each further edit recompiles that file only. The
# first build after naming it recompiles its old batch once; a clean build
# without the variable is unchanged.
#
#   cmake --preset asan -DKT_EDITED_SOURCES="Components/PaintCore/Stores/SmartPage.cpp;Components/PaintCore/Stores/tests/SmartPageTest.cpp"
#
# Paths are relative to the repository root; an empty value puts every source
# back in its batch.
set(KT_EDITED_SOURCES "" CACHE STRING
    "Sources being edited (paths from the repository root), each compiled outside its unity batch")

# Called once every target exists.
function(kt_edited_sources)
    if(NOT KT_EDITED_SOURCES)
        return()
    endif()
    list(TRANSFORM KT_EDITED_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE _edited)
    set(_found)
    kt_targets_below(_all ${PROJECT_SOURCE_DIR})
    foreach(_target IN LISTS _all)
        kt_target_source_paths(_srcs ${_target})
        foreach(_src IN LISTS _srcs)
            if(_src IN_LIST _edited)
                set_source_files_properties(${_src} TARGET_DIRECTORY ${_target}
                                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                list(APPEND _found ${_src})
            endif()
        endforeach()
    endforeach()
    foreach(_src IN LISTS _edited)
        if(NOT _src IN_LIST _found)
            message(WARNING "KT_EDITED_SOURCES: ${_src} is no source of any target")
        endif()
    endforeach()
endfunction()
