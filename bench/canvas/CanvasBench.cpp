// The paint of one stroke's rectangle on a 1920 x 1080 canvas view (the
// stack rendered into the view's buffer where the stroke changed it, then
// only that rectangle presented) beside the whole view rendered and
// presented, on the OpenGL path (headless: EGL, read back into the window's
// store) and on the DIB path. The ratio is the whole view's time over the
// rectangle's (above 1: the rectangle is that much cheaper). Before
// timing, the window around the stroke's rectangle is painted grey and
// presented the rectangle's way, then painted grey again and presented
// whole: both must show the same pixels there (compared: equal), and not
// the grey.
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

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include "bench/BesideReference.h"
#include "bench/PixmanComparison.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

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
    // Before timing: the window's rectangle painted over in grey, then
    // presented the rectangle's way, must show what the whole view's paint
    // shows there, pixel for pixel.
    // The part of the window the rectangle's paint shows (the view counts
    // y up, the window down).
    const ImageBox changed = view->paint(strokeBox).changed;
    const RECT shown{changed.x, kHeight - (changed.y + changed.ny), changed.x + changed.nx,
                     kHeight - changed.y};
    auto windowPart = [&] {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        std::vector<uint32_t> part;
        if (!platSnapshotWindow(window.hwnd, &pixels, &w, &h) || w < kWidth || h < kHeight)
            return part;
        for (LONG y = shown.top; y < shown.bottom; ++y)
            part.insert(part.end(), pixels.begin() + y * w + shown.left,
                        pixels.begin() + y * w + shown.right);
        return part;
    };
    auto greyOver = [&] {
        HDC dc = GetDC(window.hwnd);
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        FillRect(dc, &shown, grey);
        DeleteObject(grey);
        ReleaseDC(window.hwnd, dc);
    };
    greyOver();
    const std::vector<uint32_t> grey = windowPart();
    rectangle();
    const std::vector<uint32_t> byRectangle = windowPart();
    greyOver();
    whole();
    const std::vector<uint32_t> byWhole = windowPart();
    BenchComparison::Comparison found;
    if (byWhole.empty() || byWhole.size() != byRectangle.size())
        found = BenchComparison::Comparison::different("the window could not be read");
    else if (grey == byWhole)
        found = BenchComparison::Comparison::different("the paint left the grey");
    else
        found = BenchComparison::compareBytes(byRectangle.data(), byWhole.data(),
                                              byWhole.size() * 4, 0);
    if (found.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        view->setWindow(nullptr);
        painter.detachGL();
        DestroyWindow(window.hwnd);
        manager.deleteStack(handle);
        return;
    }
    for (auto _ : state)
        rectangle();
    const int64_t n = state.iterations();
    const double rectSeconds = BenchComparison::secondsFor(n, rectangle);
    const double wholeSeconds = BenchComparison::secondsFor(n, whole);
    state.counters["rect_ms"] = rectSeconds * 1000.0 / double(n);
    state.counters["whole_ms"] = wholeSeconds * 1000.0 / double(n);
    state.counters["ratio_whole_vs_rect"] = wholeSeconds / rectSeconds;
    BenchComparison::reportComparison(state, found);

    view->setWindow(nullptr);
    painter.detachGL();
    DestroyWindow(window.hwnd);
    manager.deleteStack(handle);
}

BENCHMARK(BM_CanvasPaint)->Arg(1)->Arg(0)->ArgName("opengl")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
