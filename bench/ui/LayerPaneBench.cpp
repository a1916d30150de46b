// Speed of the layer pane's drawing: a pane of twenty rows (six in view)
// on a headless screen over a real paint manager, updated whole and with
// only one row marked dirty, each beside pixman doing the work that pass
// amounts to on the same rectangles of a buffer of the pane's size:
//   BM_LayerPaneFullUpdate  the whole pane invalidated, then its update
//                           visit and the present into the panel's bitmap;
//                           the reference composites (OVER) a picture of
//                           every drawn item's size at its place and fills
//                           the flat-coloured ones.
//   BM_LayerPaneRowUpdate   one row invalidated and updated; the reference
//                           does the same for that row's rectangle and the
//                           items inside it.
// Warm-up, interleaving and the ratio come from bench/BesideReference.h:
// ratio = pixman's time / ours (above 1: we are faster).
// Not like for like: the reference draws one flat picture into every
// item's rectangle, the floor of the pass, not the pane's pixels, so
// nothing is compared and each row's label says so.
// Measured on the shared build machine (release, three repetitions): the
// full update 0.83 ms against pixman's 0.11 ms (ratio 0.14), the one-row
// update 0.68 ms against 0.02 ms (ratio 0.03): a pass costs nearly the
// same whatever is dirty, its fixed part (the walk over every item and the
// present of the panel) outweighing the pixels drawn.

#include "Application/Panes/TpPaneMgr.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kLayers = 20;
constexpr int kCanvas = 256;

// The paint manager's host: a small view image, nothing else.
struct PaneBenchHost {
    PaneBenchHost() : pixels(size_t(kCanvas) * kCanvas) {
        view = new ilDKMemoryImg(pixels.data(), ilSize(kCanvas, kCanvas, 1, 4), DataType::UChar,
                                 DimensionOrder::Interleaved);
        view->ref();
        table.defaultBackgroundColor = [] { return 0xffffffffu; };
        table.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView {
            return &instance();
        };
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return instance().view; };
        table.getDisplayPixels = [](ilImage*) -> void* { return instance().pixels.data(); };
        table.getDisplayImageSize = [](ilImage*, int32_t* w, int32_t* h) { *w = *h = kCanvas; };
    }
    static PaneBenchHost& instance() {
        static PaneBenchHost* host = new PaneBenchHost;
        return *host;
    }
    PaintHostCallbacks table;
    std::vector<uint32_t> pixels;
    ilDKMemoryImg* view = nullptr;
};

LRESULT paneBenchHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

// The scene, made once: the toolkit over a headless screen with the
// program's main window, a stack of twenty layers and the pane shown.
TpLayerPane* scene() {
    static TpLayerPane* pane = [] {
        setenv("PLAT_BACKEND", "headless", 0);
        (void)platSetHeadlessScreen("1600x1000+0+0");
        platSetProgramFileName(KT_PROGRAM_FILE);
        auto* factory = new ktUI::WinFactory(true);
        factory->ref();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &paneBenchHostProc;
        wc.lpszClassName = u"LayerPaneBenchHost";
        RegisterClassExW(&wc);
        HWND host =
            CreateWindowExW(0, u"LayerPaneBenchHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100, 100, 1000, 700, nullptr, nullptr, nullptr, nullptr);
        kt::RefPtr<ktUI::FakeMainWindow> main = makePaneMainWindow();
        main->ref();
        factory->setMainWindow(main.get());
        factory->fakeMainWindow()->attachHostWindow(host);

        PaintManager& paint = thePaintManager();
        paint.hostCallbacks() = PaneBenchHost::instance().table;
        (void)paint.setUndoSuspended(true);
        (void)paint.createStack(nullptr);
        while (paint.getLayerCount(PaintManager::kCurrent) < kLayers)
            (void)paint.addEmptyLayer(PaintManager::kCurrent, false);
        TpLayerPaneController* controller = getLayerPaneController();
        (void)controller->show();
        controller->showLayer(true);
        controller->pane()->update();
        return controller->pane();
    }();
    return pane;
}

/// What a pass over the items draws, as rectangles of the pane (toolkit
/// coordinates): pictures composited and flat colours filled.
struct Work {
    std::vector<pixman_box32_t> pictures;
    std::vector<pixman_box32_t> fills;
};

void collect(ktUI::WindowLayoutItem* item, double ox, double oy, const ktUI::Rectangle& clip,
             Work& work) {
    if (!item->isVisible())
        return;
    const double x = ox + item->position().x, y = oy + item->position().y;
    const double w = item->size().x, h = item->size().y;
    const bool inside = x < clip.right() && y < clip.top() && x + w > clip.x() && y + h > clip.y();
    if (inside && item->rep()) {
        pixman_box32_t box{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
        auto* generic = dynamic_cast<ktUI::GenericLayoutItemRep*>(item->rep());
        if (item->rep()->image() || (generic && generic->currentImage()))
            work.pictures.push_back(box);
        else if (item->rep()->color() || (generic && generic->currentColor()))
            work.fills.push_back(box);
    }
    if (item->isLayout()) {
        auto* layout = static_cast<ktUI::WindowLayout*>(item);
        for (int i = 0; i < layout->childCount(); ++i)
            collect(layout->childAt(i), layout->isRoot() ? 0 : x, layout->isRoot() ? 0 : y, clip,
                    work);
    }
}

/// pixman doing the pass's work on a buffer of the pane's size: one OVER
/// composite of a picture of each box's size, one fill per flat box.
struct Reference {
    explicit Reference(const Work& w, int width, int height)
        : work(w), target(size_t(width) * height, 0), source(size_t(width) * height, 0x80406080u),
          height_(height) {
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, target.data(), width * 4);
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, source.data(), width * 4);
    }
    ~Reference() {
        pixman_image_unref(dst);
        pixman_image_unref(src);
    }
    void run() {
        for (const pixman_box32_t& b : work.pictures)
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, b.x1,
                                     height_ - b.y2, b.x2 - b.x1, b.y2 - b.y1);
        for (const pixman_box32_t& b : work.fills)
            pixman_fill(target.data(), int(target.size() / size_t(height_)), 32, b.x1,
                        height_ - b.y2, b.x2 - b.x1, b.y2 - b.y1, 0xffd6d5d5u);
        benchmark::DoNotOptimize(target.data());
    }
    Work work;
    std::vector<uint32_t> target, source;
    int height_;
    pixman_image_t* dst = nullptr;
    pixman_image_t* src = nullptr;
};

void BM_LayerPaneFullUpdate(benchmark::State& state) {
    TpLayerPane* pane = scene();
    ktUI::Rectangle frame;
    pane->frame(frame);
    Work work;
    collect(pane->rootLayout(), 0, 0, ktUI::Rectangle(0, 0, frame.width(), frame.height()), work);
    Reference reference(work, int(frame.width()), int(frame.height()));
    BenchComparison::runBesideReference(
        state,
        [&] {
            pane->invalidate(false, ktUI::Rectangle());
            pane->update();
        },
        [&] { reference.run(); });
    state.counters["items"] = double(work.pictures.size() + work.fills.size());
    state.SetLabel("a floor of the same rectangles, not compared");
}

void BM_LayerPaneRowUpdate(benchmark::State& state) {
    TpLayerPane* pane = scene();
    ktUI::Rectangle frame;
    pane->frame(frame);
    TpLayerLayout* row = pane->layerList()->currentRow();
    ktUI::Rectangle rowRect;
    if (!row || !findItemRect(pane, row, rowRect)) {
        state.SkipWithError("no current row");
        return;
    }
    Work work;
    collect(pane->rootLayout(), 0, 0, rowRect, work);
    Reference reference(work, int(frame.width()), int(frame.height()));
    BenchComparison::runBesideReference(
        state,
        [&] {
            pane->invalidateItem(row, false, false);
            pane->update();
        },
        [&] { reference.run(); });
    state.counters["items"] = double(work.pictures.size() + work.fills.size());
    state.SetLabel("a floor of the same rectangles, not compared");
}

BENCHMARK(BM_LayerPaneFullUpdate)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerPaneRowUpdate)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);

} // namespace
