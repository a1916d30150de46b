#pragma once

#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class Layer;
class LayerStack;
class TpBrush;

namespace brushtest {

/// The process's paint manager over a small canvas for one test: a host
/// whose views all show one memory display of the canvas size, a stack
/// with one empty paint layer made current, undo off, the stamp colours
/// blue first as the program has them; the canvas view controller with
/// the brush as the current tool. Everything goes at the end of the test.
class BrushCanvas {
public:
    BrushCanvas(int32_t width, int32_t height);
    ~BrushCanvas();
    BrushCanvas(const BrushCanvas&) = delete;
    BrushCanvas& operator=(const BrushCanvas&) = delete;

    /// The brush of the view controller's tool manager.
    TpBrush& brush() const;
    /// The layer's pixel as red, green, blue, alpha (premultiplied).
    void pixel(int32_t x, int32_t y, uint8_t rgba[4]) const;
    uint8_t alphaAt(int32_t x, int32_t y) const;
    /// Every pixel of the layer over the canvas, packed as stored.
    std::vector<uint32_t> pixels() const;
    /// Makes the layer empty again.
    void clearLayer();

    int32_t width;
    int32_t height;
    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;

private:
    std::vector<uint32_t> display_;
    ilImageRef displayImage_;
    std::unique_ptr<TpSketchViewController> view_;
};

/// The red brush of the tests: hard edged, radius 2 to 6, opacity 1.
void useRedBrush(float minRadius = 2.0f, float maxRadius = 6.0f);

/// One request to the brush's drawing functions.
struct ArtCall {
    bool ellipse = false;
    /// A line's ends; an ellipse's centre (x0, y0) and radius (x1).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ktColor color;
    float width = 0;
    std::vector<float> dashes;
};
/// The requests since the scope began.
std::vector<ArtCall>& artCalls();
/// The pixels a stand-in line covers (one per half-pixel step, inside a
/// 401 x 401 picture).
std::set<std::pair<int, int>> linePixels(float x0, float y0, float x1, float y1);

/// Stand-in drawing functions for the brush's overlay pictures for one
/// test: plain memory images, lines plotted opaque (so that what a redraw
/// leaves behind can be seen), ellipses only noted.
struct OverlayArtScope {
    OverlayArtScope();
    ~OverlayArtScope();
};

} // namespace brushtest
