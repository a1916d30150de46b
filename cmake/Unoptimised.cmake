# Libraries compiled without optimisation in the address-sanitized build
# (the test build).
#
# Optimising and generating code for sanitized library code is most of that
# build's time, and every address and undefined-behaviour check stays on
# without it. The tests spend little of their time in most of that code.
# The application libraries below run a few times per test (dialogs, panes,
# settings, start-up, messages), not in pixel or geometry loops, and
# unoptimised compile in about half the time. Paint core and geometry
# (KT_UNOPTIMISED_CORE_LIBRARIES) do run loops, but in few of their
# sources: their batches compile four to five times faster unoptimised;
# unoptimised whole, their tests took three to four times as long, and
# almost all of that came from the sources listed in KT_OPTIMISED_SOURCES,
# which keep the build type's optimisation.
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
set(KT_UNOPTIMISED_CORE_LIBRARIES
    paintcore_pixel paintcore_memory paintcore_stores paintcore_paintops
    paintcore_brushes paintcore_layers paintcore_manager
    geometry_kernel geometry_objects geometry_algorithms
)
list(APPEND KT_UNOPTIMISED_LIBRARIES ${KT_UNOPTIMISED_CORE_LIBRARIES})

# Sources of those libraries that hold the loops the tests run for long
# (canvas rendering and read-back, window shapes and blits, image codec
# rows, selection outlines, file formats' channel loops, the paint core's
# and geometry's inner loops below), and the text and XML writing under
# every settings and brush library save (each program session saves the
# whole brush library when it stops), keep the build type's optimisation.
# A source belongs here when its tests' time unoptimised grows by more than
# it costs to compile on its own optimised, about a second: chosen by
# profiling the tests with these libraries unoptimised whole. Each then
# compiles on its own, outside the unity batches, with the optimised
# level's precompiled header instead of its library's (those with an
# instruction set of their own without one; cmake/LibraryPch.cmake).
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
    # Paint core: resampling, the tiled image's page cache and pixel reads,
    # page swapping, the pixel and render kernels, stamping and shape fills.
    Components/PaintCore/Pixel/BilinearResample.cpp
    Components/PaintCore/Pixel/PaintSpansSse2.cpp
    Components/PaintCore/Pixel/PaintSpans_avx2.cpp
    Components/PaintCore/Pixel/PaintSpans_sse41.cpp
    Components/PaintCore/Pixel/PixelKernelsSse2.cpp
    Components/PaintCore/Pixel/PixelKernels_avx2.cpp
    Components/PaintCore/Pixel/PixelKernels_sse41.cpp
    Components/PaintCore/Pixel/PixelPrimitives.cpp
    Components/PaintCore/Pixel/PixelPrimitives_avx2.cpp
    Components/PaintCore/Pixel/PixelPrimitives_sse2.cpp
    Components/PaintCore/Pixel/PixelPrimitives_sse41.cpp
    Components/PaintCore/Memory/ConvolutionFilters.cpp
    Components/PaintCore/Memory/FixedStepper.cpp
    Components/PaintCore/Memory/ImageBox.cpp
    Components/PaintCore/Memory/PixelBlock.cpp
    Components/PaintCore/Memory/PixelValue.cpp
    Components/PaintCore/Memory/RenderKernelsSse2.cpp
    Components/PaintCore/Memory/RotateKernels.cpp
    Components/PaintCore/Memory/ZoomKernels.cpp
    Components/PaintCore/Memory/ilConstImg.cpp
    Components/PaintCore/Memory/ilLink.cpp
    Components/PaintCore/Memory/ilMemoryImg.cpp
    Components/PaintCore/Stores/ResampleFilter.cpp
    Components/PaintCore/Stores/SmartImageCache.cpp
    Components/PaintCore/Stores/SmartPage.cpp
    Components/PaintCore/Stores/SmartPageDirectory.cpp
    Components/PaintCore/Stores/SwapFile.cpp
    Components/PaintCore/Stores/ilSmartImagePlacement.cpp
    Components/PaintCore/Stores/ktTiledImagePixelReader.cpp
    Components/PaintCore/PaintOps/SoftPaintOpsRectCopy.cpp
    Components/PaintCore/Brushes/SepILStampImpl.cpp
    Components/PaintCore/Brushes/ShapeFillRenderer.cpp
    Components/PaintCore/Brushes/StampStrokeImpl.cpp
    # Geometry: curve and surface evaluation, root finders, the vector
    # helpers and class checks every evaluation goes through.
    Components/Geometry/Kernel/agAttr.cpp
    Components/Geometry/Kernel/agBox.cpp
    Components/Geometry/Kernel/agClass.cpp
    Components/Geometry/Kernel/agCompat.cpp
    Components/Geometry/Kernel/agCurve.cpp
    Components/Geometry/Kernel/agGeneric.cpp
    Components/Geometry/Kernel/agLibrary.cpp
    Components/Geometry/Kernel/agPool.cpp
    Components/Geometry/Kernel/agPowerForm.cpp
    Components/Geometry/Kernel/agProject.cpp
    Components/Geometry/Kernel/agRoots.cpp
    Components/Geometry/Kernel/agSort.cpp
    Components/Geometry/Kernel/agSplineBlock.cpp
    Components/Geometry/Kernel/agSplineClass.cpp
    Components/Geometry/Kernel/agSplineEval.cpp
    Components/Geometry/Kernel/agVector.cpp
    Components/Geometry/Objects/agSurfaceClass.cpp
    Components/Geometry/Objects/agSurfaceClassOps.cpp
    Components/Geometry/Surfaces/agSrfCut.cpp
    Components/Geometry/Surfaces/agSrfEval.cpp
    Components/Geometry/Surfaces/agSrfForms.cpp
    Components/Geometry/Surfaces/agSrfIso.cpp
    Components/Geometry/Surfaces/agSrfProject.cpp
    Components/Geometry/Projection/agSrfPointUv.cpp
    Components/Geometry/Projection/agSrfIter.cpp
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
                # Options of a source come after the target's: the last -O
                # wins. Appended, so that a source's own options (a pixel
                # kernel's instruction set) stay.
                set_property(SOURCE ${_src} TARGET_DIRECTORY ${_lib}
                             APPEND PROPERTY COMPILE_OPTIONS ${_optimised})
            endif()
        endforeach()
    endforeach()
endfunction()
