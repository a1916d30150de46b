/*
 * Gives harmless default answers for the optional queries and keeps the process-wide pointer to
 * the installed context. paintCoreContext() reads that pointer on each call and falls back to a
 * static inert object, so callers get a valid reference even before anything is installed.
 */
#include "Components/PaintCore/Memory/PaintCoreContext.h"

#include <initializer_list>

PaintCoreContext::~PaintCoreContext() = default;

int32_t PaintCoreContext::stackDisplayOption() {
    return 0;
}

ImageBox PaintCoreContext::layerCanvasBox(int32_t) {
    return ImageBox(0, 0, 0, 0, 0, 0);
}

void PaintCoreContext::stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                         int32_t) {
    // Each output pointer is optional; null ones are skipped.
    for (int32_t* out : {x, y, width, height})
        if (out)
            *out = 0;
}

void PaintCoreContext::getWarpGridColor(float color[4]) {
    for (int i = 0; i < 4; ++i)
        color[i] = 0;
}

float PaintCoreContext::warpGridOpacity() {
    return 0.5f;
}

LayerFillOperation* PaintCoreContext::makeFloodFillOperation(const ImageBox&, const ImageBox&,
                                                             int32_t, int32_t, bool, bool, bool) {
    return nullptr;
}

ImageBox PaintCoreContext::fillExactColor(ilImage*, ilImage*, int32_t, int32_t, int32_t, int32_t,
                                          const ImageBox&, float, uint32_t) {
    // The last value is 1, so this answer is not the all-zero box that layerCanvasBox gives.
    return ImageBox(0, 0, 0, 0, 0, 1);
}

namespace {

class InertContext final : public PaintCoreContext {
public:
    LayerStack* resolveStack(int32_t*) override { return nullptr; }
    // Only the position signals the miss; the stack handle is left unwritten.
    void locateLayer(int32_t, int32_t* position, int32_t*) override {
        if (position)
            *position = -1;
    }
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table_; }

private:
    PaintHostCallbacks table_;
};

// Built on the first call, so it also works during static initialisation of other files.
InertContext& inertContext() {
    static InertContext inert;
    return inert;
}

PaintCoreContext* installed = nullptr;

} // namespace

PaintCoreContext& paintCoreContext() {
    return installed ? *installed : inertContext();
}

// Ownership does not move: the replaced context is not deleted, and handing the returned pointer
// back restores it.
PaintCoreContext* setPaintCoreContext(PaintCoreContext* context) {
    PaintCoreContext* previous = installed;
    installed = context;
    return previous;
}
