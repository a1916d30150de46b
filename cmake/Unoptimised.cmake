# Libraries compiled without optimisation in the address-sanitized build
# (the test build).
#
# Optimising and generating code for sanitized library code is most of that
# build's time. The tests spend little of theirs in the libraries below: their
# code runs a few times per test (dialogs, panes, settings, start-up,
# messages), not in pixel or geometry loops. Unoptimised, they compile in
# about half the time, and every address and undefined-behaviour check stays
# on. Paint core and geometry stay optimised: their tests and the program's
# spend most of their time there, and unoptimised their tests ran up to four
# times slower, costing more than their compile saves.
set(KT_UNOPTIMISED_LIBRARIES
    platform
    base_utility base_values base_os
    ui_core
    app_actions app_brushlibrary app_brushmodel app_brushpane app_brushtool
    app_canvastools app_colorlibrary app_dialogs app_document app_editors
    app_fileio app_guides app_inkdocs app_input app_lagoon app_layerpane
    app_markingmenu app_markingmenu_focus_window app_online app_pads app_panes
    app_presets app_program app_selection app_shell app_shell_colour_window
    app_testpane app_toolpane app_tools app_warp
    bridge QuillmereBridge QuillmereNuvexEdition
    artgen respack reg CERSymbolize cer_crash_helper fake_bridge fake_trellim
    fuzz_replay kt_fuzz_support
)

# Sources of those libraries that hold per-pixel loops the tests run for
# long (canvas rendering and read-back, window shapes and blits, image codec
# rows, selection outlines, file formats' channel loops), and the text and
# XML writing under every settings and brush library save (each program
# session saves the whole brush library when it stops), keep the build
# type's optimisation. Each then compiles on its own, outside the unity
# batches, with the optimised level's precompiled header instead of its
# library's (cmake/LibraryPch.cmake).
set(KT_OPTIMISED_SOURCES
    Components/Base/Utility/ktString.cpp
    Components/Base/Utility/ktIString.cpp
    Components/Base/Utility/ktTextCodec.cpp
    Components/Base/Utility/ktStringFormat.cpp
    Components/Base/Values/ktXMLXMLWriter.cpp
    Components/Platform/GDI/GdiBlit.cpp
    Components/Platform/GL/Wgl.cpp
    Components/Platform/Imaging/Gdiplus.cpp
    Components/Platform/Window/X11Backend.cpp
    Application/Document/TpLayerStackView.cpp
    Application/Document/Win32/TpWin32SketchWindow.cpp
    Application/FileIO/ktFilePixels.cpp
    Application/FileIO/ktPsdFormat.cpp
    Application/FileIO/ktTiffSupport.cpp
    Application/Guides/TpGuideImages.cpp
    Application/Selection/TpSelectOutline.cpp
)

# Called once every library target exists.
function(kt_unoptimise_libraries)
    if(NOT KT_SANITIZE STREQUAL "address" OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        return()
    endif()
    separate_arguments(_optimised NATIVE_COMMAND "${CMAKE_CXX_FLAGS_DEBUG}")
    list(TRANSFORM KT_OPTIMISED_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE _hot)
    foreach(_lib IN LISTS KT_UNOPTIMISED_LIBRARIES)
        if(NOT TARGET ${_lib})
            continue()
        endif()
        target_compile_options(${_lib} PRIVATE -O0)
        get_target_property(_srcs ${_lib} SOURCES)
        foreach(_src IN LISTS _srcs)
            if(_src IN_LIST _hot)
                # Options of a source come after the target's: the last -O wins.
                set_source_files_properties(${_src} TARGET_DIRECTORY ${_lib}
                                            PROPERTIES COMPILE_OPTIONS "${_optimised}")
            endif()
        endforeach()
    endforeach()
endfunction()
