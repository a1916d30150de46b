// Layer compositing of a 4000 x 3000 canvas beside pixman doing the same
// work on the same pixels. Each case runs after a warm-up of both sides,
// ours and pixman's interleaved every iteration, three repetitions.
// Counters (bench/BesideReference.h): ours_ms, reference_ms (pixman) and
// ratio = pixman's time / our time (above 1: we are faster).
// The cases:
//   FullRecomposite   the prefix cache emptied, the below composite of the
//                     paper and 10 layers of premultiplied noise rebuilt and
//                     the canvas composited into the view image (an empty
//                     current layer on top); pixman fills the paper, blends
//                     each layer (OVER, through a solid mask of the layers'
//                     opacity when it is below 1) and copies the result into
//                     a display buffer (SRC). Variants: opacity 100 or 50 %
//                     in normal blend (the figure of a painter's stack is
//                     the 50 % one), and multiply, which puts layers 3, 6
//                     and 9 in blend mode 1 (pixman: MULTIPLY, slow there,
//                     so that variant flatters us).
//   DirtyBox          the bottom layer current under 10 layers, one 128 x 128
//                     box of it written (with the pixels it holds, so that
//                     both sides blend the same bytes) and redrawn with the composites
//                     built; pixman blends the same box from the paper
//                     through all 11 layers.
//   BelowAfterChange  the below rebuild after the 9th of 10 layers changed,
//                     the prefix cache warm: we resume from the longest
//                     cached prefix the change left; pixman copies a buffer
//                     holding that same prefix (SRC) and blends the layers
//                     above it.
// Both sides' pixels are compared before any timing (the view image against
// pixman's display buffer, the dirty box, the rebuilt below composite):
// pixman divides by 255 and we by 256, and the layers' opacity rounds
// apart, so each byte may differ by a few steps after ten layers; the
// largest difference found is printed (max_difference). The first
// recomposite of the process (first_ms, beside pixman's first composite
// into its buffers, which the scene made and cleared) is printed beside
// the warm figure: it is the one a painter meets after opening a picture.
// Multiply runs pixman's generic combiner, a slow path there
// (reference_slow). scripts/bench runs the
// program on one processor (taskset) and on all: the block pass of a full
// rebuild uses the processors this process may run on, pixman one.
// Figures (release, medians of three rounds, this build and the one before
// it run in turn on a shared machine at load 14-16): FullRecomposite at
// opacity 100 % 0.74-0.77 (before 0.67-0.75), at 50 % 0.63-0.72 (before
// 0.64-0.74), multiply 2.8-3.1; BelowAfterChange 0.67-0.74 (before
// 0.56-0.63). A full rebuild now runs a block of pages at a time and writes
// its snapshots into the pages of those it replaces; what is left of our
// time is mostly filling new composite pages with the paper and copying
// (about half), a tenth page faults, and under a tenth blending.
// Later (release, load 14-26, so noisy): translucent normal, multiply and
// screen layers scale their source inside the span kernel (one pass, no
// scaled piece per row): FullRecomposite at 50 % 0.99-1.08 (0.57-0.95 just
// before on the same machine), at 100 % 0.73-0.96, multiply 2.9-3.5. Our
// steady-state processor time at 50 % is then about 80 ms of blending (the
// ten sources read from memory), 18 ms of snapshot copies into the prefix
// cache, 12 ms of paper, page records and the shrink-wrap scan, 5 ms into
// the view.
// Later: the full rebuild's block pass leases its pages first (on one
// thread, as the page-locking walk would) and blends the blocks on up to 8
// threads, each block (its own pages of the composite and the snapshots)
// through every layer, the snapshots copied page by page; the page alpha
// scan that follows runs in vector code. FullRecomposite at 50 % 1.74-2.01
// at load 9-12 (1.03-1.23 just before on the same machine), at 100 %
// 1.13-1.35, multiply 3.1-4.4; at load 21 the threads find no free
// processor and 50 % falls back to 0.87-1.21.
// Later (release, one processor kept free, load 13, before and after in
// turns): each paper page of the composite is filled in its block just
// before the first blend instead of at the lease (the whole composite was
// filled, written out and read back), the snapshot copies go past the
// cache, and each layer's next kilobyte is asked for ahead: at 50 %
// 0.96-1.10 before, 1.11-1.19 after (ours 118-121 -> 106-107 ms), 1.37 in
// a scripts/bench run. Figures above taken on a processor other work
// shared slow pixman's ten passes more than ours. Of our time then
// (warm, profiled) the blend kernel takes 58%, most of it waiting for the
// ten layers' 480 MB to come from memory; the redraw into the view 8%, the
// page scans after the pass (shrink-wrap, uniform pages) 7%, the planning
// of the pass 6%.
// Later (release, taskset -c 12, load 2 to 6, this build and the one of a
// day before in turns): the first full recomposite of the process took
// 64-384 ms on both builds, against 50-60 warm, with no change of code
// between them. Its extra time is the system's: the first composite takes
// 197 MB the process never had (the composite and three snapshots, 3072
// pages of 64 KB), and the kernel time of the same faults ran from 17 to
// 375 ms. A 2 MB huge page costs about 0.09 ms to fault in while the host
// of this virtual machine still backs the memory, and 1.4 ms once the host
// has taken the free memory back (the balloon reports free 2 MB blocks to
// it, the very blocks a huge page is made of); without huge pages
// (prctl PR_SET_THP_DISABLE) the first took a steady 131-139 ms and the
// warm ones 3-8% longer. Now the program makes that memory ready while a
// layered file is read (LayerStack::preparePagesForFirstComposite: the
// memory manager's worker takes the units, writes each 4 KB once and holds
// them aside until the composite's pages take them), and the scene does
// the same while its layers are made: first 50-60 ms in 11 runs of 12
// (103 in one), warm unchanged; first_ready_mb says what was held when
// the first composite began. With KT_LAYER_COMPOSITING_UNPREPARED set,
// 57-375 ms as before. On one processor the worker's faults are paid
// during the read instead; with a second processor beside the reader
// they cost the painter nothing.
// Later (release, taskset -c 13, load 24-25, this build and the one before
// in turns, four runs): the span kernels ask for a layer's pixels 4 KB
// ahead instead of 1 KB, which at one processor's rate of blending (about
// 9 GB/s) was less than the memory's latency; 2 KB and 8 KB were slower.
// FullRecomposite at 50 % 1.50-1.59 (before 1.37-1.43; ours 47-55 ms
// against 53-61), at 100 % 1.12-1.17 (0.98-1.07), multiply 4.6-5.1
// (3.9-4.5); BelowAfterChange 0.94-1.04 (0.86-0.88); DirtyBox 4.4-5.1
// (4.4-4.6). Three runs at load 3.5-5.6 (both sides slower there: ours
// 87-104 ms, pixman 145-155): at 50 % 1.64-1.69 (1.39-1.47), at 100 %
// 1.14-1.19 (0.97-1.00), multiply 4.6-4.8 (4.2-4.5). The span kernels'
// rows of bench_pixel_kernels stayed within their noise.
// About 1.5 GB of memory; the page cache budget is raised so that nothing
// is paged out.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "bench/BesideReference.h"
#include "bench/PaintCoreBenchMain.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int kLayers = 10;
constexpr uint32_t kPaper = 0xffe0f0ffu;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// The host of the benchmark's stacks: a view image over memory of its own,
// no stroke, no navigation.
class BenchHost : public PaintCoreContext {
public:
    BenchHost() : viewPixels(kPixels) {
        view = new ilDKMemoryImg(viewPixels.data(), ilSize(kWidth, kHeight, 1, 4), DataType::UChar,
                                 DimensionOrder::Interleaved);
        view->ref();
        table.defaultBackgroundColor = [] { return kPaper; };
        table.getScreenSize = [](int32_t* w, int32_t* h) {
            *w = 64;
            *h = 64;
        };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView {
            return &instance();
        };
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return instance().view; };
        table.getDisplayPixels = [](ilImage*) -> void* { return instance().viewPixels.data(); };
        table.getDisplayImageSize = [](ilImage*, int32_t* w, int32_t* h) {
            *w = kWidth;
            *h = kHeight;
        };
    }

    static BenchHost& instance() {
        static BenchHost* host = [] {
            auto* h = new BenchHost;
            setPaintCoreContext(h);
            return h;
        }();
        return *host;
    }

    LayerStack* resolveStack(int32_t*) override { return nullptr; }
    void locateLayer(int32_t, int32_t* position, int32_t*) override { *position = -1; }
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table; }

    PaintHostCallbacks table;
    std::vector<uint32_t> viewPixels;
    ilDKMemoryImg* view = nullptr;
};

// Seeded premultiplied noise: a random alpha, each colour at most that.
std::vector<uint32_t> noise(uint32_t seed) {
    std::vector<uint32_t> pixels(kPixels);
    PaintCoreRandom random(seed);
    for (uint32_t& p : pixels) {
        const uint32_t r = uint32_t(random.next()) | uint32_t(random.next()) << 15;
        const uint32_t a = r & 0xffu;
        const uint32_t k = a + 1;
        p = a << 24 | (((r >> 8) & 0xffu) * k >> 8) | (((r >> 16) & 0xffu) * k >> 8) << 8 |
            ((uint32_t(random.next()) & 0xffu) * k >> 8) << 16;
    }
    return pixels;
}

Layer* newLayer(const uint32_t* pixels) {
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    if (pixels)
        image->writeRegion(0, 0, 0, kWidth, kHeight, 1, const_cast<uint32_t*>(pixels), 0, 0, 0,
                           kWidth, kHeight, 1, nullptr);
    auto* layer = new Layer(image.get(), nullptr, false, false, 0xA1, 0, 0);
    layer->ref();
    return layer;
}

// The shared pixels: the 10 noise layers (and the 11th, the bottom layer of
// the dirty-box case) as plain buffers for pixman and as layers for us.
struct Scene {
    Scene() {
        BenchHost::instance();
        SmartImageCache::instance()->setMaxSize(SmartImageCache::kMaxCacheBytes);

        // The 11th layer, the bottom of stack B, is made first: stack B is
        // a picture of its own, read before stack A's.
        pixels.resize(size_t(kLayers) + 1);
        pixels[size_t(kLayers)] = noise(uint32_t(7919 * (kLayers + 1)));
        Layer* bottom = newLayer(pixels[size_t(kLayers)].data());

        // Stack A: 10 layers and an empty current layer on top, each layer's
        // pixels made and then written, as a file's reader decodes a layer
        // and hands it over. While its picture comes in, the memory of its
        // first composite is made ready as the program's read of a layered
        // file does (KT_LAYER_COMPOSITING_UNPREPARED leaves that out).
        stackA = new LayerStack(0, nullptr);
        stackA->ref();
        prepared = std::getenv("KT_LAYER_COMPOSITING_UNPREPARED") == nullptr;
        if (prepared)
            stackA->preparePagesForFirstComposite(kWidth, kHeight, kLayers);
        for (int i = 0; i < kLayers; ++i) {
            pixels[size_t(i)] = noise(uint32_t(7919 * (i + 1)));
            Layer* l = newLayer(pixels[size_t(i)].data());
            stackA->insertLayerAfter(l, false, stackA->getLayerCount());
            layers.push_back(l);
        }
        Layer* top = newLayer(nullptr);
        stackA->insertLayerAfter(top, false, stackA->getLayerCount());
        stackA->currentLayer = top;

        // Stack B: the 11th layer at the bottom, current, under copies of the
        // 10 (sharing their pixels).
        stackB = new LayerStack(1, nullptr);
        stackB->ref();
        stackB->insertLayerAfter(bottom, false, 0);
        for (Layer* l : layers)
            stackB->insertLayerAfter(l->clone(), false, stackB->getLayerCount());
        for (Layer* l = stackB->bottomLayer->above; l; l = l->above)
            l->ref();
        stackB->currentLayer = bottom;

        for (auto& p : pixels)
            sources.push_back(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, p.data(), kWidth * 4));
        target.resize(kPixels);
        display.resize(kPixels);
        targetImage =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
        displayImage =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, display.data(), kWidth * 4);
    }

    static Scene& get() {
        static Scene* scene = new Scene;
        return *scene;
    }

    std::vector<std::vector<uint32_t>> pixels;
    std::vector<Layer*> layers;
    LayerStack* stackA = nullptr;
    LayerStack* stackB = nullptr;
    std::vector<pixman_image_t*> sources;
    std::vector<uint32_t> target, display;
    pixman_image_t* targetImage = nullptr;
    pixman_image_t* displayImage = nullptr;
    bool prepared = false;

    const uint32_t* viewPixels() const { return BenchHost::instance().viewPixels.data(); }
};

pixman_op_t layerOp(int i, bool multiply) {
    return multiply && (i == 2 || i == 5 || i == 8) ? PIXMAN_OP_MULTIPLY : PIXMAN_OP_OVER;
}

// pixman: layers [first, count) over the box of the target, through a
// solid mask when they are not opaque.
void pixmanBlend(Scene& s, int first, int count, const ImageBox& b, bool multiply,
                 pixman_image_t* mask) {
    for (int i = first; i < count; ++i)
        pixman_image_composite32(layerOp(i, multiply), s.sources[size_t(i)], mask, s.targetImage,
                                 b.x, b.y, 0, 0, b.x, b.y, b.nx, b.ny);
}

// pixman: the paper, then layers [0, count) over the box.
void pixmanComposite(Scene& s, int count, const ImageBox& b, bool multiply,
                     pixman_image_t* mask = nullptr) {
    // The same 32-bit value as our paper: pixman's a8r8g8b8 holds red in
    // bits 16-23.
    const pixman_color_t paper = {uint16_t(((kPaper >> 16) & 0xff) * 257),
                                  uint16_t(((kPaper >> 8) & 0xff) * 257),
                                  uint16_t((kPaper & 0xff) * 257), uint16_t((kPaper >> 24) * 257)};
    const pixman_box32_t box = {b.x, b.y, b.x + b.nx, b.y + b.ny};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, s.targetImage, &paper, 1, &box);
    pixmanBlend(s, 0, count, b, multiply, mask);
}

void setMultiply(Scene& s, bool multiply) {
    for (int i = 0; i < kLayers; ++i) {
        const int mode = (multiply && (i == 2 || i == 5 || i == 8)) ? 1 : 0;
        if (s.layers[size_t(i)]->getBlendMode() != mode) {
            s.layers[size_t(i)]->setBlendMode(mode);
            s.stackA->markLayerChanged(s.layers[size_t(i)]);
        }
    }
}

void setOpacity(Scene& s, float opacity) {
    for (Layer* l : s.layers) {
        l->setOpacity(opacity);
        s.stackA->markLayerChanged(l);
    }
}

// Each rounding step of a blend may land one apart on the two sides (and a
// translucent layer's opacity is 128/256 on ours, 128/255 on pixman's);
// after the paper and ten layers a byte stays within this.
constexpr int kCompositeTolerance = 24;

BenchComparison::Comparison compareBox(const uint32_t* ours, const uint32_t* theirs,
                                       const ImageBox& b) {
    int worst = 0;
    for (int32_t y = b.y; y < b.y + b.ny; ++y) {
        const size_t at = size_t(y) * kWidth + size_t(b.x);
        worst = std::max(
            worst, BenchComparison::maxByteDifference(ours + at, theirs + at, size_t(b.nx) * 4));
    }
    if (worst > kCompositeTolerance)
        return BenchComparison::Comparison::different("a byte differs by " + std::to_string(worst));
    return worst == 0 ? BenchComparison::Comparison::equal()
                      : BenchComparison::Comparison::within(worst);
}

void FullRecomposite(benchmark::State& state) {
    static BenchComparison::FirstUse firstUse;
    static double firstReadyMB = -1;
    Scene& s = Scene::get();
    const bool multiply = state.range(0) != 0;
    const int opacityPercent = int(state.range(1));
    setMultiply(s, multiply);
    setOpacity(s, float(opacityPercent) / 100.0f);
    pixman_image_t* mask = nullptr;
    if (opacityPercent < 100) {
        // The layer opacity as our blend takes it: 8 bits, rounded.
        const uint16_t a = uint16_t(257 * ((255 * opacityPercent + 50) / 100));
        const pixman_color_t solid = {a, a, a, a};
        mask = pixman_image_create_solid_fill(&solid);
    }
    LayerStack* stack = s.stackA;
    const ImageBox canvas = stack->getCanvasBounds();
    BenchComparison::runBesideReference(
        state,
        [&] {
            // What was made ready for the process's first composite, read
            // as it starts.
            if (firstReadyMB < 0)
                firstReadyMB = double(PaintCoreMemoryManager::readyPageBytes()) / (1 << 20);
            stack->compositeCache.clear();
            stack->rebuildBelowComposite();
            stack->addDirtyRegion(canvas);
            stack->redraw();
            stack->clearDirty();
        },
        [&] {
            pixmanComposite(s, kLayers, canvas, multiply, mask);
            pixman_image_composite32(PIXMAN_OP_SRC, s.targetImage, nullptr, s.displayImage, 0, 0, 0,
                                     0, 0, 0, kWidth, kHeight);
        },
        {[&] { return compareBox(s.viewPixels(), s.display.data(), canvas); }, &firstUse,
         multiply});
    state.counters["first_ready_mb"] = firstReadyMB;
    if (mask)
        pixman_image_unref(mask);
    setMultiply(s, false);
    setOpacity(s, 1.0f);
}

void DirtyBox(benchmark::State& state) {
    Scene& s = Scene::get();
    LayerStack* stack = s.stackB;
    stack->rebuildBelowComposite();
    stack->rebuildAboveComposite();
    const ImageBox box(1936, 1436, 0, 128, 128, 1);
    PaintOps* ops = stack->getPaintOps();
    ops->setBlendFunc(1, 0);
    // The box is written with the pixels it holds already: the redraw does
    // all its work, and pixman blends the very same bytes.
    std::vector<uint32_t> changed(size_t(box.nx) * size_t(box.ny));
    for (int32_t y = 0; y < box.ny; ++y)
        std::copy_n(s.pixels[size_t(kLayers)].data() + size_t(box.y + y) * kWidth + size_t(box.x),
                    size_t(box.nx), changed.data() + size_t(y) * size_t(box.nx));
    // The 11th buffer is the bottom layer: pixman blends it first.
    std::rotate(s.sources.begin(), s.sources.end() - 1, s.sources.end());
    BenchComparison::runBesideReference(
        state,
        [&] {
            ops->writeRect(box.x, box.y, box.nx, box.ny, changed.data(), nullptr);
            stack->addDirtyRegion(box);
            stack->redraw();
            stack->clearDirty();
        },
        [&] { pixmanComposite(s, kLayers + 1, box, false); },
        {[&] { return compareBox(s.viewPixels(), s.target.data(), box); }, nullptr, false});
    std::rotate(s.sources.begin(), s.sources.begin() + 1, s.sources.end());
}

void BelowAfterChange(benchmark::State& state) {
    Scene& s = Scene::get();
    LayerStack* stack = s.stackA;
    const ImageBox canvas = stack->getCanvasBounds();
    stack->compositeCache.clear();
    stack->rebuildBelowComposite();
    Layer* ninth = s.layers[8];
    // The prefix the change leaves cached: pixman starts from a copy of the
    // same composite.
    stack->markLayerChanged(ninth);
    int prefix = 0;
    for (int32_t i = 0; i < stack->compositeCache.entryCount(); ++i)
        prefix = std::max(prefix, int(stack->compositeCache.entry(i).ids.size()));
    stack->rebuildBelowComposite();
    pixmanComposite(s, prefix, canvas, false);
    std::vector<uint32_t> prefixPixels = s.target;
    pixman_image_t* prefixImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, prefixPixels.data(), kWidth * 4);
    BenchComparison::runBesideReference(
        state,
        [&] {
            stack->markLayerChanged(ninth);
            stack->rebuildBelowComposite();
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, prefixImage, nullptr, s.targetImage, 0, 0, 0, 0,
                                     0, 0, kWidth, kHeight);
            pixmanBlend(s, prefix, kLayers, canvas, false, nullptr);
        },
        {[&] {
             std::vector<uint32_t> below(kPixels);
             stack->belowComposite->readRegion(0, 0, 0, kWidth, kHeight, 1, below.data(), 0, 0, 0,
                                               kWidth, kHeight, 1, nullptr);
             return compareBox(below.data(), s.target.data(), canvas);
         },
         nullptr, false});
    state.counters["cached_prefix"] = double(prefix);
    pixman_image_unref(prefixImage);
}

} // namespace

BENCHMARK(FullRecomposite)
    ->ArgNames({"multiply", "opacity"})
    ->Args({0, 100})
    ->Args({0, 50})
    ->Args({1, 100})
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DirtyBox)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BelowAfterChange)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarksOnPaintCoreMemory(argc, argv);
}
