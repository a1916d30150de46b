// One frame of the image colour preview while a slider moves: a 4000 x 3000
// layer shown in an 800 x 600 panel between a layer below and a layer above
// ("Show All"), brightness moved between two values from frame to frame
// (contrast held). Ours: the preview's render; the layer scaled to the
// panel, the composites of the other layers scaled to it and the table of
// the scaled pixels' components are kept from the dialog's first frame, so
// a frame adjusts the scaled layer through the paint core's colour
// adjustment and composes it. The reference does the same frame's work on
// the same bytes with a plain loop: its scaled layer and composites are
// kept too; a per-channel table for the values is made, the scaled layer
// is run through it, then pixman: the composite below copied (SRC), the
// adjusted layer and the composite above blended OVER.
// Each iteration runs ours and then the reference; a few untimed runs come
// first; five repetitions.
//
// Counters: ms is ours, reference_ms the reference's, ratio the reference's
// time over ours (above 1: we are faster).
// Figures (release build, shared 8-core machine under a load of 14 to 16,
// medians of 5): ours 13.5 to 23 ms (9 ms of it on the calling thread),
// reference 1.1 to 1.6 ms, ratio 0.07 to 0.10; before the frame adjusted the
// panel's pixels from buffer to buffer in bands of rows on the processors,
// through a paged image pixel by pixel on one thread, ours was 48 ms. Ours
// is the paint core's brightness and contrast kernel (an HSV round trip per
// pixel); the reference's table lookup does not exist for it, as the
// adjustment depends on all three channels of a pixel together.

#include "Application/Dialogs/TpImageColorController.h"
#include "Application/Dialogs/TpImageColorPreviewState.h"

#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "bench/ProgramThreads.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr int32_t kCanvasWidth = 4000;
constexpr int32_t kCanvasHeight = 3000;
constexpr int32_t kViewWidth = 800;
constexpr int32_t kViewHeight = 600;

using PreviewClock = std::chrono::steady_clock;

double previewSecondsOf(const std::function<void()>& fn) {
    const auto t0 = PreviewClock::now();
    fn();
    return std::chrono::duration<double>(PreviewClock::now() - t0).count();
}

// Brightness +0.2 and contrast +0.1 with the rest of the dialog still.
class BenchValues : public TpImageColorController {
public:
    BenchValues() : TpImageColorController(kBrightnessContrast) {}
    bool runDialog(TpSketchWindowController*) override { return false; }
    void showRange(int32_t, int32_t, int32_t) override {}
    void showValue(int32_t, int32_t) override {}
    float readValue(int32_t i) override {
        return i == kBrightness ? brightness : i == kContrast ? 0.1f : 0.0f;
    }
    bool isPreviewOn() override { return true; }
    bool isApplyHueToGrayOn() override { return false; }
    bool isShowAllOn() override { return true; }
    float brightness = 0.2f;
};

// Premultiplied noise of the given coverage, the same bytes every run.
std::vector<uint32_t> noisePixels(int32_t w, int32_t h, uint32_t seed, uint8_t alpha) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    uint32_t x = seed;
    for (uint32_t& p : pixels) {
        x = x * 1664525u + 1013904223u;
        const uint32_t b = (x >> 8 & 0xFF) * alpha / 255, g = (x >> 16 & 0xFF) * alpha / 255,
                       r = (x >> 24) * alpha / 255;
        p = b | g << 8 | r << 16 | uint32_t(alpha) << 24;
    }
    return pixels;
}

ilImageRef imageOf(std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
    ilImageRef image(
        new ilMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    image->writeRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    return image;
}

// Nearest-pixel scale of a canvas-sized buffer into the panel, centred.
void scaleIntoPanel(const std::vector<uint32_t>& canvas, std::vector<uint32_t>& panel) {
    const float s = std::min(float(kViewWidth) / kCanvasWidth, float(kViewHeight) / kCanvasHeight);
    for (int32_t y = 0; y < kViewHeight; ++y) {
        const int32_t sy = std::min(int32_t(float(y) / s), kCanvasHeight - 1);
        for (int32_t x = 0; x < kViewWidth; ++x) {
            const int32_t sx = std::min(int32_t(float(x) / s), kCanvasWidth - 1);
            panel[size_t(y) * kViewWidth + size_t(x)] =
                canvas[size_t(sy) * kCanvasWidth + size_t(sx)];
        }
    }
}

struct PreviewPixels {
    std::vector<uint32_t> layer = noisePixels(kCanvasWidth, kCanvasHeight, 1, 255);
    std::vector<uint32_t> above = noisePixels(kCanvasWidth, kCanvasHeight, 2, 96);
    std::vector<uint32_t> below = noisePixels(kCanvasWidth, kCanvasHeight, 3, 255);
};

void BM_ImageColorPreviewFrame(benchmark::State& state) {
    static PreviewPixels pixels;
    BenchValues values;
    TpImageColorPreviewState preview(kViewWidth, kViewHeight, -1, &values);
    preview.setCapturedImages(imageOf(pixels.layer, kCanvasWidth, kCanvasHeight),
                              imageOf(pixels.above, kCanvasWidth, kCanvasHeight),
                              imageOf(pixels.below, kCanvasWidth, kCanvasHeight), kCanvasWidth,
                              kCanvasHeight);
    preview.resize(kViewWidth, kViewHeight);

    // The reference's panel-sized composites are made once, as ours are.
    std::vector<uint32_t> aboveZoomed(size_t(kViewWidth) * kViewHeight);
    std::vector<uint32_t> belowZoomed(aboveZoomed.size());
    std::vector<uint32_t> layerView(aboveZoomed.size());
    std::vector<uint32_t> composed(aboveZoomed.size());
    scaleIntoPanel(pixels.above, aboveZoomed);
    scaleIntoPanel(pixels.below, belowZoomed);
    std::array<uint8_t, 256> table{};
    const auto makeTable = [&](float brightness) {
        for (int i = 0; i < 256; ++i) {
            const float v = (float(i) / 255.0f - 0.5f) * 1.1f + 0.5f + brightness;
            table[size_t(i)] = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    };
    const int stride = kViewWidth * 4;
    pixman_image_t* aboveImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewWidth, kViewHeight,
                                                          aboveZoomed.data(), stride);
    pixman_image_t* belowImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewWidth, kViewHeight,
                                                          belowZoomed.data(), stride);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewWidth, kViewHeight, composed.data(), stride);

    // The two sides see the same values, changed before each frame.
    bool odd = false;
    const auto nextValues = [&] {
        odd = !odd;
        values.brightness = odd ? 0.21f : 0.2f;
    };
    scaleIntoPanel(pixels.layer, layerView);
    std::vector<uint32_t> adjusted(layerView.size());
    pixman_image_t* adjustedImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewWidth, kViewHeight, adjusted.data(), stride);
    const auto ours = [&] {
        preview.render();
        benchmark::DoNotOptimize(preview.shownImage());
    };
    const auto reference = [&] {
        makeTable(values.brightness);
        for (size_t i = 0; i < layerView.size(); ++i) {
            const uint32_t p = layerView[i];
            adjusted[i] = uint32_t(table[p & 0xFF]) | uint32_t(table[p >> 8 & 0xFF]) << 8 |
                          uint32_t(table[p >> 16 & 0xFF]) << 16 | (p & 0xFF000000u);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, belowImage, nullptr, target, 0, 0, 0, 0, 0, 0,
                                 kViewWidth, kViewHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, adjustedImage, nullptr, target, 0, 0, 0, 0, 0, 0,
                                 kViewWidth, kViewHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, aboveImage, nullptr, target, 0, 0, 0, 0, 0, 0,
                                 kViewWidth, kViewHeight);
        benchmark::DoNotOptimize(composed.data());
    };
    for (int i = 0; i < 3; ++i) {
        nextValues();
        ours();
        reference();
    }
    double oursTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        nextValues();
        const double t = previewSecondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        referenceTotal += previewSecondsOf(reference);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = oursTotal / n * 1e3;
    state.counters["reference_ms"] = referenceTotal / n * 1e3;
    state.counters["ratio"] = referenceTotal / oursTotal;
    for (pixman_image_t* image : {adjustedImage, aboveImage, belowImage, target})
        pixman_image_unref(image);
}

} // namespace

BENCHMARK(BM_ImageColorPreviewFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
