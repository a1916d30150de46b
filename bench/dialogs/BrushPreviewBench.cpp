// One preview of the brush editor and the brush pane: the sample stroke of
// a round brush of radius 40 drawn by TpBrushPreviewPainter::render into
// its private 254 x 93 stack, including the set-up and restore around it
// (the canvas's paint parameters, stroke settings, current stack, undo
// state, random sequence, mirrors; the private stack's background and
// layer cleared; its redraw). Beside it the reference: the same 254 points
// (x = i, y = the wave, radius and opacity from the pressure) as one stroke
// through beginStroke / addStrokePoint / endStroke on the canvas's own,
// already current stack with the same paint parameters and undo suspended,
// as the paint-undo stroke benchmark paints.
// ratio = reference time / our time: how much of the preview is the stroke
// itself (1 would mean the set-up, restore and clearing cost nothing); the
// row's label says the reference is only that part of the work.
// Before timing the preview's layer is compared with the canvas layer the
// reference painted, over the preview's size: the same stroke, with pixels
// along its edge apart (measured: 6.7% of the pixels by more than 16
// steps, none by more than 128; above 10% stops the row).
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Editors/TpBrushPreviewPainter.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include "bench/BesideReference.h"
#include "bench/PictureComparison.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 254;
constexpr int kHeight = 93;

struct PreviewBench {
    PreviewBench() {
        installBrushLibrary();
        installPaintHostCallbacks();
        paintHostHooks().createLayerStackView = &TpLayerStackView::create;
        PaintManager& manager = thePaintManager();
        manager.hostCallbacks() = applicationPaintHostCallbacks();
        manager.bgrOrder = true;
        manager.init();
        (void)manager.setUndoSuspended(true);
        ViewerParms parms;
        parms.displayImage = ilImageRef(new ilDKMemoryImg(
            ilSize(kWidth, kHeight, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
        parms.displayImage->validate();
        parms.height = kHeight;
        preview = manager.createStack(&parms);
        addLayer(manager);
        canvas = manager.createStack(nullptr);
        addLayer(manager);

        TpBrushParameters brush = brushTemplate(2);
        brush.minRadius = 8.0f;
        brush.maxRadius = 40.0f;
        brush.minOpacity = 0.5f;
        brush.maxOpacity = 1.0f;
        setCurrentBrushParameters(brush);
        setCurrentPaintColor(ktColor(0.1f, 0.1f, 0.1f, 1.0f));
        painter = new TpBrushPreviewPainter(kWidth, kHeight, preview);
    }
    static void addLayer(PaintManager& manager) {
        PaintManager::AddLayerRecord record;
        record.recordUndo = false;
        (void)manager.addLayer(record);
        manager.clearCurrentLayer(PaintManager::kCurrent);
    }

    // The preview's points painted on the canvas as they are.
    void referenceStroke() {
        PaintManager& manager = thePaintManager();
        const PaintParams& paint = *manager.getPaintParams();
        const float r0 = paint.radiusMin, r1 = paint.radiusMax;
        const float o0 = paint.opacityMin, o1 = paint.opacityMax;
        manager.setBusy();
        manager.beginStroke();
        for (int i = 0; i < kWidth; ++i) {
            const float* p = painter->horizontalPoint(i);
            manager.addStrokePoint(p[0], float(kHeight / 2) - p[1], r0 + (r1 - r0) * p[2],
                                   o0 + (o1 - o0) * p[2], 1.0f, 0.0f, 1, 0);
        }
        manager.endStroke();
        manager.clearBusy();
        manager.refreshCurrentStack(1, false);
    }

    int32_t preview = -1;
    int32_t canvas = -1;
    TpBrushPreviewPainter* painter = nullptr;
};

void BM_BrushPreviewStroke(benchmark::State& state) {
    static PreviewBench bench;
    PaintManager& manager = thePaintManager();
    manager.setCurrentStack(bench.canvas);
    {
        // The canvas paints with the brush the preview shows.
        PaintParams paint;
        StrokeSettings stroke;
        applyBrushParameters(currentBrushParameters(), paint, stroke);
        paint.color = ktColor(0.1f, 0.1f, 0.1f, 1.0f);
        manager.setPaintParams(paint, true);
        manager.setStrokeSettings(stroke);
    }
    // Before timing: the preview's layer holds the stroke the reference
    // leaves on the canvas's layer, over the preview's size.
    auto layerPixels = [&](int32_t handle) {
        std::vector<uint32_t> px(size_t(kWidth) * kHeight, 0u);
        ilDKMemoryImg out(px.data(), ilSize(kWidth, kHeight, 1, 4), DataType::UChar,
                          DimensionOrder::Interleaved);
        (void)out.copyRegionFrom(0, 0, 0, kWidth, kHeight, 1,
                                 manager.getStack(handle)->currentLayer->colorImage.get(), 0, 0, 0,
                                 nullptr, true);
        return px;
    };
    BenchComparison::Honesty honesty;
    honesty.compare = [&] {
        const std::vector<uint32_t> ours = layerPixels(bench.preview);
        const std::vector<uint32_t> theirs = layerPixels(bench.canvas);
        return BenchComparison::samePicture(ours.data(), theirs.data(), ours.size(), 16, 10.0);
    };
    BenchComparison::runBesideReference(
        state, [&] { bench.painter->render(); }, [&] { bench.referenceStroke(); }, honesty,
        [&] { manager.clearCurrentLayer(PaintManager::kCurrent); });
    state.SetLabel("the reference is the stroke alone");
}

} // namespace

BENCHMARK(BM_BrushPreviewStroke)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
