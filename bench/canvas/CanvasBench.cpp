// The paint of one stroke's rectangle on a 1920 x 1080 canvas view (the
// stack rendered into the view's buffer where the stroke changed it, then
// only that rectangle presented) beside the whole view rendered and
// presented, on the OpenGL path (headless: EGL, read back into the window's
// store) and on the DIB path. The ratio is the whole view's time over the
// rectangle's (above 1: the rectangle is that much cheaper).
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/Win32/TpWinCanvasPainter.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/Platform/Window/Windows.h"

#include "bench/PixmanComparison.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A window that shows one view, painted by hand.
struct Canvas : TpLayerStackView::Window {
    HWND hwnd = nullptr;
    int32_t clientWidth() const override { return kWidth; }
    int32_t clientHeight() const override { return kHeight; }
    void invalidateViewBox(const ImageBox&, bool) override {}
};

void BM_CanvasPaint(benchmark::State& state) {
    setenv("PLAT_BACKEND", "headless", 0);
    const bool gl = state.range(0) != 0;
    installBrushLibrary();
    installPaintHostCallbacks();
    paintHostHooks().createLayerStackView = &TpLayerStackView::create;
    PaintManager& manager = thePaintManager();
    manager.bgrOrder = true;
    (void)manager.setUndoSuspended(true);

    const int32_t handle = manager.createStack(nullptr);
    TpLayerStackView* view = TpLayerStackView::fromHostView(manager.getStackViewId(handle));
    ilImageRef display(new ilDKMemoryImg(ilSize(kWidth, kHeight, 1, 4), DataType::UChar,
                                         DimensionOrder::Interleaved));
    display->validate();
    view->setDisplayImage(display.get());
    manager.resetStackDisplayBuffer(handle);
    manager.setStackDisplayMode(handle, true, true);
    LayerStack* stack = manager.getStack(handle);
    ilImageRef colour(new ilSmartImage(zeroPixelRGBA));
    auto* layer = new Layer(colour.get(), nullptr, false, false, 0, 0, 0);
    layer->ref();
    stack->insertLayerAfter(layer, false, stack->getLayerCount());
    stack->currentLayer = layer;
    manager.refreshCurrentStack(1, true);

    WNDCLASSEXW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"CanvasBench";
    RegisterClassExW(&wc);
    Canvas window;
    window.hwnd = CreateWindowExW(0, u"CanvasBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, nullptr, nullptr);
    view->setWindow(&window);
    TpWinCanvasPainter painter;
    if (gl && !painter.attachGL(window.hwnd)) {
        state.SkipWithError("no OpenGL");
        return;
    }

    // A stroke across the middle of the canvas, painted once.
    PaintParams params;
    params.color = ktColor(1, 0, 0, 1);
    params.radiusMin = params.radiusMax = 8;
    params.opacityMin = params.opacityMax = 1;
    manager.setPaintParams(params, true);
    manager.beginStroke();
    for (int i = 0; i <= 32; ++i)
        manager.addStrokePoint(900.0f + float(i) * 4.0f, 500.0f + float(i) * 2.0f, 8, 1, 1, 0);
    manager.endStroke();
    painter.paint(window.hwnd, nullptr, view->paint(ImageBox()));

    // The stroke's rectangle: its stack box is marked changed again, the
    // stack renders it and the painter presents it.
    const ImageBox strokeBox(890, 490, 0, 150, 85, 1);
    auto rectangle = [&] {
        manager.addDirtyRegion(strokeBox, handle);
        painter.paint(window.hwnd, nullptr, view->paint(strokeBox));
    };
    auto whole = [&] { painter.paint(window.hwnd, nullptr, view->paint(ImageBox())); };
    for (auto _ : state)
        rectangle();
    const int64_t n = state.iterations();
    const double rectSeconds = BenchComparison::secondsFor(n, rectangle);
    const double wholeSeconds = BenchComparison::secondsFor(n, whole);
    state.counters["rect_ms"] = rectSeconds * 1000.0 / double(n);
    state.counters["whole_ms"] = wholeSeconds * 1000.0 / double(n);
    state.counters["ratio_whole_vs_rect"] = wholeSeconds / rectSeconds;

    view->setWindow(nullptr);
    painter.detachGL();
    DestroyWindow(window.hwnd);
    manager.deleteStack(handle);
}

BENCHMARK(BM_CanvasPaint)->Arg(1)->Arg(0)->ArgName("opengl")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
