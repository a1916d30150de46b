/*
 * Clips an endless line to the view and paints the visible piece in two passes. setLine() only
 * stores the point and slope; render() reads the view size, clips, flips to the painter's y
 * direction and paints, so a new line shows after the next render(). The size override is shared
 * by all instances.
 */
#include "Application/Guides/TpPaintCoreRulerRenderer.h"

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpGuidePainter.h"

#include "Application/Document/TpSketchViewController.h"

namespace {

int gOverrideWidth = 0, gOverrideHeight = 0;

void rendererViewSize(int& width, int& height) {
    if (gOverrideWidth > 0 && gOverrideHeight > 0) {
        width = gOverrideWidth;
        height = gOverrideHeight;
        return;
    }
    guideViewSize(width, height);
}

} // namespace

void TpPaintCoreRulerRenderer::setViewSizeOverride(int width, int height) {
    gOverrideWidth = width;
    gOverrideHeight = height;
}

std::vector<float> TpPaintCoreRulerRenderer::clipLine(float x, float y, float slope, int width,
                                                      int height) {
    const float w = float(width), h = float(height);
    // The vertical slope is matched exactly, since m * x would be useless with the largest float;
    // slope 0 is split off because the crossings below divide by m.
    if (slope == kVerticalSlope)
        return {x, 0.0f, x + 1.0f, h};
    if (slope == 0.0f)
        return {0.0f, y, w, y + 1.0f};
    const float m = slope;
    const float b = y - m * x;
    // Starts at the left edge and, if that point is outside the window, slides along the line to y
    // = 0 or y = h; the right end is treated the same way. In an 800 x 600 window, (400, 300) with
    // slope 1 gives b = -100 and the ends (100, 0) and (700, 600).
    float p0x = 0.0f, p0y = b;
    if (b < 0.0f) {
        p0x = -b / m;
        p0y = 0.0f;
    } else if (b > h) {
        p0x = (h - b) / m;
        p0y = h;
    }
    float p1x = w, p1y = m * w + b;
    if (p1y > h) {
        p1x = (h - b) / m;
        p1y = h;
    } else if (p1y < 0.0f) {
        p1x = -b / m;
        p1y = 0.0f;
    }
    return {p0x, p0y, p1x, p1y};
}

void TpPaintCoreRulerRenderer::setLine(float x, float y, float slope) {
    x_ = x;
    y_ = y;
    slope_ = slope;
}

ilImageRef TpPaintCoreRulerRenderer::render() {
    int w = 0, h = 0;
    rendererViewSize(w, h);
    std::vector<float> points = clipLine(x_, y_, slope_, w, h);
    if (points.empty() || w <= 0 || h <= 0)
        return {};
    // The kept image may differ in size from the present window, which is why the flip below uses
    // its own height rather than h.
    if (!image_)
        image_ = newGuideImage(w, h);
    if (!image_)
        return {};
    // The painter counts y up from the bottom of the image it paints.
    const GuideFrame frame(image_->getHeight());
    for (size_t i = 1; i < points.size(); i += 2)
        points[i] = frame.flipY(points[i]);
    const float size = 1.4f * float(guideDisplayFactor());
    std::vector<GuidePass> passes(2);
    passes[0].colour = ktColor(1, 1, 1, 1);
    passes[0].spacing = 1.5f;
    passes[1].colour = ktColor(0, 0, 0, 1);
    passes[1].spacing = 6.5f;
    for (GuidePass& pass : passes) {
        pass.size = size;
        pass.value = 0.4f;
        pass.points = points;
    }
    if (!TpGuidePainter::paintOnce(image_.get(), passes))
        return {};
    return image_;
}
