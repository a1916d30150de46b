/*
 * Builds the small painting world the brush tests run in and records what the brush asks its
 * overlay functions to draw. BrushCanvas installs a host, a stack with one layer and a view
 * controller on the process's managers, and its destructor takes them down again. The host's
 * functions capture nothing and find the display through file-level pointers, so one canvas may
 * exist at a time. OverlayArtScope does the same for the overlay functions, whose requests collect
 * in artCalls().
 */
#include "BrushTestSupport.h"

#include "Application/BrushTool/BrushOverlayArt.h"
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Tools/TpShapeTools.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace brushtest {

namespace {

BrushCanvas* gCanvas = nullptr;
// Its address serves as the view handle; the value is not used.
char gViewToken;
ilImage* gDisplay = nullptr;
std::vector<uint32_t>* gPixels = nullptr;

PaintHostCallbacks fakeHost() {
    PaintHostCallbacks t;
    t.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    t.getScreenSize = [](int32_t* w, int32_t* h) {
        *w = 64;
        *h = 64;
    };
    t.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return &gViewToken; };
    t.getViewDisplay = [](PaintHostView) -> ilImage* { return gDisplay; };
    t.getDisplayPixels = [](ilImage* image) -> void* {
        // Pixels are handed out for the canvas's display alone; another image gets null.
        return image == gDisplay ? gPixels->data() : nullptr;
    };
    t.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 0;
        *h = image ? image->getHeight() : 0;
    };
    // Timers never fire: the tests run without a message loop.
    t.startTimer = [](int32_t, PaintHostTimerCallback, void*) { return 1; };
    t.stopTimer = [](int32_t) {};
    t.viewCanRedraw = [](PaintHostView) { return true; };
    t.isCurrentStack = [](int32_t) { return true; };
    return t;
}

} // namespace

// The host functions are in place before createStack, and the tools are registered before the view
// controller is made.
BrushCanvas::BrushCanvas(int32_t w, int32_t h) : width(w), height(h) {
    gCanvas = this;
    installBrushLibrary();
    PaintManager& manager = thePaintManager();
    manager.hostCallbacks() = fakeHost();
    manager.bgrOrder = true;
    manager.setUndoSuspended(true);
    // The screen buffer is static and may still have the size of an earlier test's canvas.
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;

    display_.assign(size_t(w) * size_t(h), 0u);
    // The image is built on the vector's memory, so display_ must not be resized while the image
    // lives.
    displayImage_ = ilImageRef(new ilDKMemoryImg(display_.data(), ilSize(w, h, 1, 4),
                                                 DataType::UChar, DimensionOrder::Interleaved));
    gDisplay = displayImage_.get();
    gPixels = &display_;

    handle = manager.createStack(nullptr);
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor.
    EXPECT_GE(handle, 0);
    stack = manager.getStack(handle);
    stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
    layer = stack->currentLayer;

    // The tool manager is made once per process: every tool a test may
    // switch to is registered before the first one.
    registerBrushTools();
    registerShapeTools();
    view_ = std::make_unique<TpSketchViewController>();
    view_->setViewSize(w, h);
}

BrushCanvas::~BrushCanvas() {
    PaintManager& manager = thePaintManager();
    // A test that stopped halfway may leave a stroke open; it is ended while its stack still
    // exists.
    if (manager.isStrokeActive())
        manager.endStroke();
    view_.reset();
    for (LayerStack*& s : manager.slots)
        if (s) {
            // Drops the slot's reference and empties the slot, so the next canvas starts with none
            // taken.
            s->unref();
            s = nullptr;
        }
    manager.currentStack = nullptr;
    manager.currentHandle = -1;
    manager.stackCount = 0;
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    manager.setUndoSuspended(false);
    gDisplay = nullptr;
    gPixels = nullptr;
    gCanvas = nullptr;
}

TpBrush& BrushCanvas::brush() const {
    auto* brush = dynamic_cast<TpBrush*>(
        TpSketchToolManager::instance().findTool(TpSketchToolManager::kBrushTool));
    EXPECT_NE(brush, nullptr);
    return *brush;
}

void BrushCanvas::pixel(int32_t x, int32_t y, uint8_t rgba[4]) const {
    // Zeroed first, so a read that delivers nothing looks like an unpainted pixel.
    uint8_t stored[4] = {};
    layer->colorImage->readRegion(x, y, 0, 1, 1, 1, stored, x, y, 0, 1, 1, 1, nullptr);
    // Layers keep blue first.
    rgba[0] = stored[2];
    rgba[1] = stored[1];
    rgba[2] = stored[0];
    rgba[3] = stored[3];
}

uint8_t BrushCanvas::alphaAt(int32_t x, int32_t y) const {
    uint8_t rgba[4];
    pixel(x, y, rgba);
    return rgba[3];
}

std::vector<uint32_t> BrushCanvas::pixels() const {
    std::vector<uint32_t> all(size_t(width) * size_t(height), 0u);
    layer->colorImage->readRegion(0, 0, 0, width, height, 1, all.data(), 0, 0, 0, width, height, 1,
                                  nullptr);
    return all;
}

void BrushCanvas::clearLayer() {
    const uint8_t zero[4] = {0, 0, 0, 0};
    layer->colorImage->fillRegion(0, 0, 0, width, height, 1, zero, nullptr, nullptr);
}

// Passing the same radius twice makes the width independent of pressure, which tests with exact
// edges rely on.
void useRedBrush(float minRadius, float maxRadius) {
    TpBrushParameters brush = brushTemplate(1);
    brush.minRadius = minRadius;
    brush.maxRadius = maxRadius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    brush.profile = 4; // hard edge
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
}

// The list outlives a single test, so OverlayArtScope clears it at both ends.
std::vector<ArtCall>& artCalls() {
    static std::vector<ArtCall> calls;
    return calls;
}

std::set<std::pair<int, int>> linePixels(float x0, float y0, float x1, float y1) {
    std::set<std::pair<int, int>> pixels;
    // A line from x = 240.5 to 200.5 gets 2 * 40 + 1 = 81 steps, each a little under half a pixel,
    // and so touches columns 200 to 240 without a gap. The added one keeps a line of no length
    // from dividing by zero.
    const int steps = 2 * static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // Rounding down, not towards zero, keeps -0.3 out of column 0: it becomes -1 and fails the
        // bounds check.
        const int x = static_cast<int>(std::floor(x0 + t * (x1 - x0)));
        const int y = static_cast<int>(std::floor(y0 + t * (y1 - y0)));
        if (x >= 0 && y >= 0 && x < 401 && y < 401)
            pixels.insert({x, y});
    }
    return pixels;
}

OverlayArtScope::OverlayArtScope() {
    artCalls().clear();
    BrushOverlayArt& art = brushOverlayArt();
    art.create = [](int32_t w, int32_t h) -> ilImage* {
        return new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    };
    art.line = [](ilImage* image, float x0, float y0, float x1, float y1, const ktColor& c,
                  float width, const float* dashes, int32_t dashCount) {
        ArtCall call;
        call.x0 = x0, call.y0 = y0, call.x1 = x1, call.y1 = y1, call.color = c;
        call.width = width;
        // A solid line comes with a count of zero and leaves the list empty, which is how tests
        // tell it from a dashed one.
        call.dashes.assign(dashes, dashes + dashCount);
        artCalls().push_back(call);
        // Colour and dashes are noted above but not plotted, so a dash gap cannot hide a pixel
        // that was left behind.
        for (const auto& [x, y] : linePixels(x0, y0, x1, y1))
            (void)image->fillRectWithColor(x, y, 1, 1, ktColor(1.0f, 1.0f, 1.0f, 1.0f));
    };
    art.ellipse = [](ilImage*, float cx, float cy, float radius, float, float, const ktColor& c,
                     float width) {
        ArtCall call;
        call.ellipse = true;
        call.x0 = cx, call.y0 = cy, call.x1 = radius, call.color = c, call.width = width;
        artCalls().push_back(call);
    };
}

OverlayArtScope::~OverlayArtScope() {
    // A default-made table replaces the functions set by the constructor.
    brushOverlayArt() = BrushOverlayArt();
    artCalls().clear();
}

} // namespace brushtest
