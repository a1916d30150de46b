#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Pointers to the live user preferences that the Preferences dialog edits.
/// Each preference belongs to the object that registers it (the document,
/// the canvas view controller, the brush tool); `bind` takes the pointers,
/// registering a preference with its usual default when its owner has not
/// done so yet, so the pointers are valid for the rest of the process.
/// A plain record; UI thread only.
struct TpPreferenceBindings {
    uint32_t* undoQueueSize = nullptr;
    bool* pageUpIsPrevious = nullptr;
    bool* displayLayersIntroduction = nullptr;
    bool* useScrollBar = nullptr;
    bool* importImageIntoNewLayer = nullptr;
    /// 0 never, 1 always, 2 best for the hardware.
    int32_t* showBrushCursor = nullptr;
    bool* displayBrushOutline = nullptr;
    bool* displayBrushOutlineForEraser = nullptr;
    bool* displayBrushOutlineForSmear = nullptr;
    bool* displayBrushOutlineForShape = nullptr;
    bool* displayBrushOutlineForBlur = nullptr;
    bool* defaultSaveFormatIsTiff = nullptr;
    bool* defaultBackgroundIsTransparent = nullptr;
    bool* defaultSymmetryStopAtCenter = nullptr;
    bool* autoCollapse = nullptr;
    int32_t* prefStartPage = nullptr;
    bool* newCanvasSizeFromWindow = nullptr;
    float* newCanvasWidth = nullptr;
    ktString::IString* newCanvasWidthUnit = nullptr;
    float* newCanvasHeight = nullptr;
    ktString::IString* newCanvasHeightUnit = nullptr;
    float* newCanvasResolution = nullptr;
    ktString::IString* newCanvasResolutionUnit = nullptr;

    // Registered by the application object.
    bool* enableRotateCanvas = nullptr;
    bool* enableBrushResizeOpacity = nullptr;
    bool* enableColorBrightnessSaturation = nullptr;
    bool* enableColorBrightnessOnly = nullptr;
    bool* enableColorSaturationOnly = nullptr;

    static TpPreferenceBindings bind();
};
