// One frame of the image colour preview while a slider moves: a 4000 x 3000
// layer shown in an 800 x 600 panel between a layer below and a layer above
// ("Show All"), one slider moved between two values from frame to frame,
// for each of the three dialogs (Brightness/Contrast, Hue/Saturation, Color
// Balance). Ours: the preview's render; the layer scaled to the panel, the
// composites of the other layers scaled to it and the table of the scaled
// pixels' components are kept from the dialog's first frame, so a frame
// adjusts the scaled layer through the paint core's colour adjustment and
// composes it. The reference does a frame's composing on the same bytes
// with a plain loop and pixman, the same for every dialog: its scaled layer
// and composites are kept too; a per-channel brightness table is made, the
// scaled layer is run through it, then the composite below copied (SRC),
// the adjusted layer and the composite above blended OVER. It is the floor
// of a frame, not the same adjustment: the dialogs' adjustments depend on
// all three channels of a pixel together (an HSV or HSL round trip), which
// no table or pixman operation does. So nothing is compared, and the
// row's label says so.
// Each iteration runs ours and then the reference; a few untimed runs come
// first; five repetitions.
//
// Counters: ms is ours, reference_ms the reference's, ratio the reference's
// time over ours (above 1: we are faster).
// Figures (release build, shared 8-core machine under a load of 14 to 16,
// medians of 5): Brightness/Contrast ours 13.5 to 23 ms (9 ms of it on the
// calling thread), reference 1.1 to 1.6 ms, ratio 0.07 to 0.10; before the
// frame adjusted the panel's pixels from buffer to buffer in bands of rows
// on the processors, through a paged image pixel by pixel on one thread,
// ours was 48 ms. Later, on two processors of their own (taskset -c 13,14,
// load 16 to 21, the host taking 5 to 7 % of their time): 22 to 24, 27 and
// 21 ms for Brightness/Contrast, Hue/Saturation and Color Balance, when the
// kernels took each pixel through their scalar steps; 3.6 to 3.8, 3.6 to
// 3.7 and 4.5 to 5.1 ms with the kernels' eight-pixel AVX2 spans (the same
// bytes; on one processor 3.8 to 3.9, 4.2 and 6.3 to 6.6 ms).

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

// One slider of the dialog moved between two values, the others still:
// Brightness/Contrast, brightness 0.2 or 0.21 and contrast 0.1;
// Hue/Saturation, hue 30 or 31 degrees, saturation 0.2 and lightness 0.1;
// Color Balance, cyan-red 0.3 or 0.31, magenta-green -0.2 and yellow-blue
// 0.1.
class BenchValues : public TpImageColorController {
public:
    explicit BenchValues(Mode mode) : TpImageColorController(mode) {}
    bool runDialog(TpSketchWindowController*) override { return false; }
    void showRange(int32_t, int32_t, int32_t) override {}
    void showValue(int32_t, int32_t) override {}
    float readValue(int32_t i) override {
        switch (i) {
        case kBrightness:
            return odd ? 0.21f : 0.2f;
        case kContrast:
            return 0.1f;
        case kHue:
            return odd ? 31.0f : 30.0f;
        case kSaturation:
            return 0.2f;
        case kLightness:
            return 0.1f;
        case kCyanRed:
            return odd ? 0.31f : 0.3f;
        case kMagentaGreen:
            return -0.2f;
        case kYellowBlue:
            return 0.1f;
        default:
            return 0.0f;
        }
    }
    bool isPreviewOn() override { return true; }
    bool isApplyHueToGrayOn() override { return false; }
    bool isShowAllOn() override { return true; }
    bool odd = false;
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
    const auto mode = TpImageColorController::Mode(state.range(0));
    BenchValues values(mode);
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
    const auto nextValues = [&] { values.odd = !values.odd; };
    scaleIntoPanel(pixels.layer, layerView);
    std::vector<uint32_t> adjusted(layerView.size());
    pixman_image_t* adjustedImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewWidth, kViewHeight, adjusted.data(), stride);
    const auto ours = [&] {
        preview.render();
        benchmark::DoNotOptimize(preview.shownImage());
    };
    const auto reference = [&] {
        makeTable(values.readValue(TpImageColorController::kBrightness));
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
    state.SetLabel("a floor frame, not the same adjustment");
    for (pixman_image_t* image : {adjustedImage, aboveImage, belowImage, target})
        pixman_image_unref(image);
}

} // namespace

BENCHMARK(BM_ImageColorPreviewFrame)
    ->ArgName("mode")
    ->Arg(TpImageColorController::kBrightnessContrast)
    ->Arg(TpImageColorController::kHueSaturation)
    ->Arg(TpImageColorController::kColorBalance)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
