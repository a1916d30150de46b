// Mirrors and quarter turns of a 4096 x 4096 layer of opaque noise (whole
// tiles, so every tile takes the in-place page path), beside the same bytes
// moved by memcpy and pixman compositing the same pixels through the same
// mirror or turn (SRC, nearest). Before timing, a fresh layer mirrored or
// turned once is compared with pixman's picture of it. Counters:
//   ours_ms           our milliseconds per flip or turn
//   memcpy_ms         memcpy of the layer's 64 MB
//   pixman_ms         pixman's turned copy of the same pixels
//   ratio_vs_memcpy   memcpy's time / our time (above 1: we are faster)
//   ratio_vs_pixman   pixman's time / our time
// Each run flips or turns the layer again, so the layer alternates between
// two states of the same content.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t(kSide) * kSide;

std::vector<uint32_t> noise() {
    std::vector<uint32_t> pixels(kPixels);
    uint32_t state = 12345;
    for (uint32_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = (state >> 8) | 0xff000000u;
    }
    return pixels;
}

struct Scene {
    Scene() : pixels(noise()), copy(kPixels), turned(kPixels) {
        SmartImageCache::instance()->setMaxSize(SmartImageCache::kMaxCacheBytes);
        ilImageRef image(new ilSmartImage(zeroPixelRGBA));
        image->writeRegion(0, 0, 0, kSide, kSide, 1, pixels.data(), 0, 0, 0, kSide, kSide, 1,
                           nullptr);
        // Flag 0x1: the layer keeps its content box through mirrors.
        layer = new Layer(image.get(), nullptr, false, false, 0xA1, 0, 0);
        layer->ref();

        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
        target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, turned.data(), kSide * 4);
        pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }

    /// pixman's source transform: the centre of target pixel (x, y) maps to
    /// (a x + b y + c, d x + e y + f) at pixel centres, so that a mirror
    /// about the side reads source pixel side - 1 - x.
    void place(int a, int b, int c, int d, int e, int f) {
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_int_to_fixed(a);
        t.matrix[0][1] = pixman_int_to_fixed(b);
        t.matrix[0][2] = pixman_int_to_fixed(c);
        t.matrix[1][0] = pixman_int_to_fixed(d);
        t.matrix[1][1] = pixman_int_to_fixed(e);
        t.matrix[1][2] = pixman_int_to_fixed(f);
        pixman_image_set_transform(source, &t);
    }

    static Scene& get() {
        static Scene* scene = new Scene;
        return *scene;
    }

    std::vector<uint32_t> pixels, copy, turned;
    Layer* layer = nullptr;
    pixman_image_t* source = nullptr;
    pixman_image_t* target = nullptr;
};

template <class F> double secondsFor(int64_t n, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// A layer of the noise mirrored or turned once against pixman's picture
/// of the same pixels through its transform.
bool sameAsPixman(Scene& s, const std::function<void(Layer&)>& op) {
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    image->writeRegion(0, 0, 0, kSide, kSide, 1, s.pixels.data(), 0, 0, 0, kSide, kSide, 1,
                       nullptr);
    auto* layer = new Layer(image.get(), nullptr, false, false, 0xA1, 0, 0);
    layer->ref();
    op(*layer);
    // The layer's pixels where they lie on the canvas.
    const int32_t ox = layer->getOffsetX(), oy = layer->getOffsetY();
    std::vector<uint32_t> ours(kPixels);
    const int32_t status = layer->colorImage->readRegion(-ox, -oy, 0, kSide, kSide, 1, ours.data(),
                                                         -ox, -oy, 0, kSide, kSide, 1, nullptr);
    layer->unref();
    pixman_image_composite32(PIXMAN_OP_SRC, s.source, nullptr, s.target, 0, 0, 0, 0, 0, 0, kSide,
                             kSide);
    return status == 0 && ours == s.turned;
}

void run(benchmark::State& state, const std::function<void(Layer&)>& op) {
    Scene& s = Scene::get();
    if (!sameAsPixman(s, op)) {
        state.SkipWithError("outputs differ: the layer and pixman's picture");
        return;
    }
    state.counters["compared"] = 1;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        op(*s.layer);
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int64_t n = state.iterations();
    const double memcpySeconds = secondsFor(n, [&] {
        std::memcpy(s.copy.data(), s.pixels.data(), kPixels * 4);
        benchmark::DoNotOptimize(s.copy.data());
    });
    const double pixmanSeconds = secondsFor(n, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, s.source, nullptr, s.target, 0, 0, 0, 0, 0, 0,
                                 kSide, kSide);
        benchmark::DoNotOptimize(s.turned.data());
    });
    state.counters["ours_ms"] = 1e3 * ours / double(n);
    state.counters["memcpy_ms"] = 1e3 * memcpySeconds / double(n);
    state.counters["pixman_ms"] = 1e3 * pixmanSeconds / double(n);
    state.counters["ratio_vs_memcpy"] = memcpySeconds / ours;
    state.counters["ratio_vs_pixman"] = pixmanSeconds / ours;
}

void FlipHorizontal(benchmark::State& state) {
    Scene::get().place(-1, 0, kSide, 0, 1, 0);
    run(state, [](Layer& l) { l.flip(true, false); });
}

void FlipVertical(benchmark::State& state) {
    Scene::get().place(1, 0, 0, 0, -1, kSide);
    run(state, [](Layer& l) { l.flip(false, true); });
}

void TurnClockwise(benchmark::State& state) {
    Scene::get().place(0, 1, 0, -1, 0, kSide);
    run(state, [](Layer& l) { l.rotateQuarter(false); });
}

void TurnCounterClockwise(benchmark::State& state) {
    Scene::get().place(0, -1, kSide, 1, 0, 0);
    run(state, [](Layer& l) { l.rotateQuarter(true); });
}

} // namespace

BENCHMARK(FlipHorizontal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FlipVertical)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TurnClockwise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TurnCounterClockwise)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
