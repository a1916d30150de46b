#pragma once

#include "Application/Document/TpLayerStackView.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <cstdint>
#include <vector>

class Layer;
class LayerStack;

namespace canvastest {

/// A paint manager of the test's own, installed as the paint core's
/// context, with the application's host table (so the paint core reaches
/// its views through `TpLayerStackView`) and one stack: a canvas of the
/// size given, white paper, one transparent paint layer, the host drawing
/// the view. Undo is suspended.
class CanvasStack {
public:
    CanvasStack(int32_t canvasWidth, int32_t canvasHeight);
    ~CanvasStack();
    CanvasStack(const CanvasStack&) = delete;
    CanvasStack& operator=(const CanvasStack&) = delete;

    /// A red stroke of the given radius through view points, as the brush
    /// lays it.
    void stroke(float x0, float y0, float x1, float y1, float radius = 3.0f);
    /// The stack's composite at 100 % as 32-bit pixels, bottom row first.
    std::vector<uint32_t> composite();
    /// Adds a text layer on top and makes it current.
    void addTextLayer();

    PaintManager manager;
    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
    TpLayerStackView* view = nullptr;
    int32_t width, height;

private:
    PaintCoreContext* previous_ = nullptr;
    ilImageRef display_;
};

} // namespace canvastest
