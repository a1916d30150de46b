// One warp render of a 2048 x 2048 layer of random premultiplied pixels:
//   ours        WarpEngine::setQuad, generateGrip and render: the grid
//               rebuilt, the mesh drawn as textured triangles into a new
//               result image, the result written into the layer and the
//               layer's boxes redrawn, as one drag event (preview: nearest
//               filter, at most 50 cells a side) or the commit (final:
//               Lanczos filter, 4-pixel cells) does.
//   reference   pixman: the projective transform that takes the same quad
//               back to the source (the quad's homography), bilinear, SRC
//               composite of the same pixels into a target of the quad's
//               bounding box.
// Quads: the untouched layer box (identity) and a trapezoid whose top edge
// is pulled in by a quarter on each side.
// Compared before timing: at the identity the layer ours leaves holds the
// bytes of pixman's target (equal); on the trapezoid only which pixels are
// covered is compared (measured 1.0-1.1% covered by one side only, 2%
// allowed), since nearest or Lanczos against bilinear changes most values
// of random pixels. Each row's label says which.
// Counters: ours_ms, reference_ms, ratio = reference time / ours (above 1:
// we are faster). One untimed warm-up run of each side, then each iteration
// runs ours and the reference straight after it; several repetitions.
//
// The triangle batches run on a worker queue as in the program (one worker
// per processor but one, the driving thread joining in), and so do the
// fresh tiles of the result.
//
// Measured (release build, shared 8-core machine under a load of 20 to 40
// from other builds, so absolute times are several times an idle run's;
// medians of 5 repetitions, ratios of two runs):
//   preview, identity    ratio 0.007-0.024 (pixman's identity fast path is
//                        a plain copy of the 16 MB)
//   preview, trapezoid   ratio 3.4-6.2 (1.97 before the batches used the
//                        workers)
//   final, identity      ratio 0.011 (the copy fast path again)
//   final, trapezoid     ratio 0.38-0.47 (0.14 before; Lanczos's 16 taps a
//                        pixel against pixman's bilinear four)

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PixmanPlacement.h"

#include "Application/Selection/Warp/WarpDiagnostics.h"
#include "Application/Selection/Warp/WarpEngine.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/QuadSolver.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktQuad.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"
#include "bench/ProgramThreads.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;
using P3 = WarpEngine::Point3f;

/// The process's paint manager over a host whose one view shows a memory
/// image of the canvas, with one stack whose layer holds the random pixels.
struct WarpCanvas {
    WarpCanvas()
        : display(size_t(kSide) * kSide, 0u),
          layerPixels(BenchComparison::randomPremultipliedPixels(size_t(kSide) * kSide, 11u)) {
        image = new ilDKMemoryImg(display.data(), ilSize(kSide, kSide, 1, 4), DataType::UChar,
                                  DimensionOrder::Interleaved);
        image->ref();
        active = this;
        PaintHostCallbacks table;
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return active->image; };
        table.getDisplayPixels = [](ilImage*) -> void* { return active->display.data(); };
        table.getDisplayImageSize = [](ilImage* i, int32_t* w, int32_t* h) {
            *w = i ? i->getWidth() : 0;
            *h = i ? i->getHeight() : 0;
        };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return active; };
        table.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
        installBrushLibrary();
        setWarpDiagnosticSink([](const std::string&) {});
        PaintManager& m = thePaintManager();
        m.hostCallbacks() = table;
        m.bgrOrder = true;
        m.setUndoSuspended(true);
        LayerStack* stack = m.getStack(m.createStack(nullptr));
        m.setAllStacksDisplayMode(true);
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        m.setCurrentCanvasBox(ImageBox(0, 0, 0, kSide, kSide, 1), false);
        ilDKMemoryImg source(layerPixels.data(), ilSize(kSide, kSide, 1, 4), DataType::UChar,
                             DimensionOrder::Interleaved);
        (void)stack->currentLayer->colorImage->copyRegionFrom(0, 0, 0, kSide, kSide, 1, &source, 0,
                                                              0, 0, nullptr, true);
    }
    ~WarpCanvas() { image->unref(); }

    std::vector<uint32_t> display;
    std::vector<uint32_t> layerPixels;
    ilDKMemoryImg* image = nullptr;
    static WarpCanvas* active;
};
WarpCanvas* WarpCanvas::active = nullptr;

WarpCanvas& canvas() {
    static WarpCanvas* made = new WarpCanvas;
    return *made;
}

// leftTop, leftBottom, rightBottom, rightTop.
struct Quad {
    P3 lt, lb, rb, rt;
};

Quad quadOf(bool trapezoid) {
    const float side = float(kSide), in = trapezoid ? side / 4 : 0.0f;
    return {P3(in, side, 0), P3(0, 0, 0), P3(side, 0, 0), P3(side - in, side, 0)};
}

// pixman's transform from target pixels back to source pixels: the quad's
// projective map onto the unit square, scaled to the source.
bool setQuadTransform(pixman_image_t* source, const Quad& q) {
    const PerspectiveWarpSolver solver(
        static_cast<float>(kSide), static_cast<float>(kSide), 1.0, 1.0,
        ktQuad(q.lb.x, q.lb.y, q.lt.x, q.lt.y, q.rt.x, q.rt.y, q.rb.x, q.rb.y));
    const float* m = solver.m;
    pixman_f_transform_t f;
    f.m[0][0] = kSide * double(m[0]);
    f.m[0][1] = kSide * double(m[3]);
    f.m[0][2] = kSide * double(m[6]);
    f.m[1][0] = kSide * double(m[1]);
    f.m[1][1] = kSide * double(m[4]);
    f.m[1][2] = kSide * double(m[7]);
    f.m[2][0] = double(m[2]);
    f.m[2][1] = double(m[5]);
    f.m[2][2] = double(m[8]);
    // The map is homogeneous: scaled so that its largest entry is 1 (and
    // its last positive) it fits pixman's 16.16 fixed point.
    double largest = 0;
    for (auto& row : f.m)
        for (double v : row)
            largest = std::max(largest, std::fabs(v));
    const double scale = (f.m[2][2] < 0 ? -1.0 : 1.0) / largest;
    for (auto& row : f.m)
        for (double& v : row)
            v *= scale;
    pixman_transform_t t;
    return pixman_transform_from_pixman_f_transform(&t, &f) &&
           pixman_image_set_transform(source, &t);
}

void warpRender(benchmark::State& state, bool preview, bool trapezoid) {
    WarpCanvas& c = canvas();
    const Quad quad = quadOf(trapezoid);
    WarpEngine engine;
    engine.setSourceBox(ImageBox(0, 0, 0, kSide, kSide, 1));
    const Quad box = quadOf(false);
    engine.setQuad(box.lt, box.lb, box.rb, box.rt);
    engine.setPreview(preview);
    engine.setFilter(preview ? ResampleFilter::NearestKind : ResampleFilter::LanczosKind, 4, 4);
    (void)engine.prepare();
    auto ours = [&] {
        // The quad marks the grid for rebuilding; render rebuilds it
        // (generateGrip) and draws.
        engine.setQuad(quad.lt, quad.lb, quad.rb, quad.rt);
        ImageBox out;
        if (!engine.render(out))
            state.SkipWithError("the warp drew nothing");
    };

    std::vector<uint32_t> target(size_t(kSide) * kSide, 0u);
    // a8r8g8b8 over the same bytes: the filter weighs every channel alike,
    // and pixman turns a8b8g8r8 on a slower path.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, c.layerPixels.data(), kSide * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    if (!setQuadTransform(src, quad))
        state.SkipWithError("pixman refused the transform");
    auto reference = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    };
    // Before timing, the layer ours leaves against pixman's target. The
    // identity must give the same bytes; the trapezoid only the same
    // covered pixels (within 2%), since our filters (nearest for the
    // preview, Lanczos for the commit) are not pixman's bilinear.
    BenchComparison::Honesty honesty;
    honesty.compare = [&] {
        std::vector<uint32_t> layer(size_t(kSide) * kSide, 0u);
        ilDKMemoryImg out(layer.data(), ilSize(kSide, kSide, 1, 4), DataType::UChar,
                          DimensionOrder::Interleaved);
        (void)out.copyRegionFrom(
            0, 0, 0, kSide, kSide, 1,
            thePaintManager().getCurrentStack()->currentLayer->colorImage.get(), 0, 0, 0, nullptr,
            true);
        if (!trapezoid)
            return BenchComparison::compareBytes(layer.data(), target.data(), layer.size() * 4, 0);
        size_t either = 0, one = 0;
        for (size_t i = 0; i < layer.size(); ++i) {
            either += layer[i] != 0 || target[i] != 0;
            one += (layer[i] != 0) != (target[i] != 0);
        }
        const double percent = either ? 100.0 * double(one) / double(either) : 100.0;
        if (!(percent <= 2.0))
            return BenchComparison::Comparison::different(
                std::to_string(percent) + "% of the covered pixels are covered by one side only");
        return BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
    };
    BenchComparison::runBesideReference(state, ours, reference, honesty);
    state.SetLabel(trapezoid ? "the covered pixels compared, not their values (other filter)"
                             : "pixman's identity path is a copy");
    pixman_image_unref(dst);
    pixman_image_unref(src);
    (void)engine.finish(false);
}

void previewIdentity(benchmark::State& state) {
    warpRender(state, true, false);
}
void previewTrapezoid(benchmark::State& state) {
    warpRender(state, true, true);
}
void finalIdentity(benchmark::State& state) {
    warpRender(state, false, false);
}
void finalTrapezoid(benchmark::State& state) {
    warpRender(state, false, true);
}

} // namespace

BENCHMARK(previewIdentity)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(previewTrapezoid)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(finalIdentity)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(finalTrapezoid)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The outline benchmark of WarpOutlineBench.cpp joins these in one
// program.
BENCHMARK_MAIN();
