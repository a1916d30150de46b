/*
 * Sets up a live paint core around one canvas so that tests can paint and read pixels back. The
 * constructor installs the brush library and host hooks, makes its manager the current context,
 * then creates the stack, its view and a display image before adding the paint layer and a red
 * brush. Strokes go in through the manager, and the composite is read back from it. Hooks, context
 * and screen buffer are shared by the whole process, so the destructor resets them and fixtures
 * must end in the reverse order of their making.
 */
#include "CanvasTestSupport.h"

#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

namespace canvastest {

namespace {

// The layer count serves as the position, so the layer goes in after those already there. It is
// then made current here, by assignment.
Layer* addLayer(LayerStack* stack, uint32_t flags) {
    ilImageRef colour(new ilSmartImage(zeroPixelRGBA));
    auto* layer = new Layer(colour.get(), nullptr, false, false, flags, 0, 0);
    layer->ref();
    stack->insertLayerAfter(layer, false, stack->getLayerCount());
    stack->currentLayer = layer;
    return layer;
}

} // namespace

CanvasStack::CanvasStack(int32_t canvasWidth, int32_t canvasHeight)
    : width(canvasWidth), height(canvasHeight) {
    installBrushLibrary();
    installPaintHostCallbacks();
    // The view factory has to be set before createStack below, since the view looked up from the
    // new stack's id must be a TpLayerStackView.
    paintHostHooks().createLayerStackView = &TpLayerStackView::create;
    previous_ = manager.install();
    manager.hostCallbacks() = applicationPaintHostCallbacks();
    manager.bgrOrder = true;
    manager.setUndoSuspended(true);
    // These are statics, so an earlier fixture of another size could have left its buffer here.
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;

    handle = manager.createStack(nullptr);
    EXPECT_GE(handle, 0);
    stack = manager.getStack(handle);
    view = TpLayerStackView::fromHostView(manager.getStackViewId(handle));
    EXPECT_NE(view, nullptr);
    // The view is handed a plain pointer; display_ keeps a reference for as long as the fixture
    // lives.
    display_ = ilImageRef(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                            DimensionOrder::Interleaved));
    EXPECT_EQ(display_->validate(), 0);
    view->setDisplayImage(display_.get());
    manager.resetStackDisplayBuffer(handle);
    manager.setStackDisplayMode(handle, true, true);
    layer = addLayer(stack, 0);
    manager.refreshCurrentStack(1, true);

    StrokeSettings settings;
    settings.interpolation = 0;
    manager.setStrokeSettings(settings);
    PaintParams params;
    params.color = ktColor(1, 0, 0, 1);
    // Equal minimum and maximum leave radius and opacity no range to vary in.
    params.radiusMin = params.radiusMax = 3;
    params.opacityMin = params.opacityMax = 1;
    manager.setPaintParams(params, true);
}

CanvasStack::~CanvasStack() {
    // A pending idle timer would fire into the next test's message pump
    // after this manager has gone.
    manager.stopIdleTimer();
    if (handle >= 0)
        manager.deleteStack(handle);
    // Whatever deleteStack left in the slots is released here, and the current stack is cleared
    // after it so that no pointer to it stays behind.
    for (LayerStack*& s : manager.slots)
        if (s) {
            s->unref();
            s = nullptr;
        }
    manager.currentStack = nullptr;
    manager.currentHandle = -1;
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    setPaintCoreContext(previous_);
    paintHostHooks().createLayerStackView = nullptr;
}

void CanvasStack::stroke(float x0, float y0, float x1, float y1, float radius) {
    manager.beginStroke();
    // Sixteen steps give seventeen points, both ends included. From (8, 10) to (40, 30), i = 8
    // lands on (24, 20).
    const int steps = 16;
    for (int i = 0; i <= steps; ++i)
        manager.addStrokePoint(x0 + (x1 - x0) * float(i) / steps, y0 + (y1 - y0) * float(i) / steps,
                               radius, 1, 1, 0);
    manager.endStroke();
}

std::vector<uint32_t> CanvasStack::composite() {
    ilImageRef image = manager.renderStackImage(handle, false);
    // Without an image the result is still width * height pixels, all zero, so callers can index
    // it.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    if (image)
        image->readRegion(0, 0, 0, width, height, 1, pixels.data(), 0, 0, 0, width, height, 1,
                          nullptr);
    return pixels;
}

void CanvasStack::addTextLayer() {
    // From here on the member names the text layer; the paint layer stays in the stack without a
    // pointer in the fixture.
    layer = addLayer(stack, 0x4);
}

} // namespace canvastest
