#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Scales the image to width x height pixels about the canvas centre and
/// gives the document the resolution and unit (0 pixels/inch, 1 pixels/cm,
/// 2 pixels/mm). One undo step ("ScaleCanvasCommand"); the view's display
/// is held while it runs and the view refits afterwards. An equal size
/// still runs the step, which then changes only the resolution.
/// Registered as "ImageSize"; parameters "width", "height" (int, 0),
/// "resolution" (float, 0) and "resolutionUnit" (the unit's text, -1 as the
/// empty text). False for a side of 15 or less, a size beyond the image
/// limits, or without a document.
/// Threads: UI thread.
class TpImageSizeAction : public ktAction {
public:
    TpImageSizeAction();
    TpImageSizeAction(int32_t width, int32_t height, float resolution, int32_t resolutionUnit);
    ~TpImageSizeAction() override;

    bool perform() override;
    const char* getName() const override { return "ImageSize"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t width = 0;
    int32_t height = 0;
    float resolution = 0.0f;
    int32_t resolutionUnit = -1;
};
