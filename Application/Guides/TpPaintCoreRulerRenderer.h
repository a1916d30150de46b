#pragma once

#include "Application/Guides/IRulerRenderer.h"

#include <vector>

/// The line renderer of the guides: the standard dotted guide line (white
/// continuous, black dots) through a point with a slope, clipped to the
/// canvas window, painted by the guide painter. The first render that
/// paints makes the image at the window's size of that moment; later
/// renders repaint the same image.
/// Threads: UI thread.
class TpPaintCoreRulerRenderer : public IRulerRenderer {
public:
    ilImageRef render() override;
    ilImageRef currentImage() const override { return {}; }
    void setMode(int) override {}
    void setLine(float x, float y, float slope) override;

    /// The line through (x, y) with the slope, clipped to a width x height
    /// window in the guide's frame (y down): vertical → (x, 0), (x + 1,
    /// H); horizontal → (0, y), (W, y + 1); otherwise the two crossings of
    /// the window's border.
    static std::vector<float> clipLine(float x, float y, float slope, int width, int height);

    /// The window size renders use; the program leaves it to the canvas
    /// view, tests set it (0 x 0 restores the view).
    static void setViewSizeOverride(int width, int height);

private:
    float x_ = 0.0f, y_ = 0.0f, slope_ = 0.0f;
    ilImageRef image_;
};

/// The largest float: the slope of a vertical guide line.
constexpr float kVerticalSlope = 3.4028235e38f;
