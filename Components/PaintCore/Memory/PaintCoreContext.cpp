#include "Components/PaintCore/Memory/PaintCoreContext.h"

PaintCoreContext::~PaintCoreContext() = default;

int32_t PaintCoreContext::stackDisplayOption() {
    return 0;
}

FloodFillOperation* PaintCoreContext::makeFloodFillOperation(const ImageBox&, const ImageBox&,
                                                             int32_t, int32_t, bool, bool, bool) {
    return nullptr;
}

namespace {

class InertContext final : public PaintCoreContext {
public:
    LayerStack* resolveStack(int32_t*) override { return nullptr; }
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

InertContext& inertContext() {
    static InertContext inert;
    return inert;
}

PaintCoreContext* installed = nullptr;

} // namespace

PaintCoreContext& paintCoreContext() {
    return installed ? *installed : inertContext();
}

PaintCoreContext* setPaintCoreContext(PaintCoreContext* context) {
    PaintCoreContext* previous = installed;
    installed = context;
    return previous;
}
