// The brush palette's picture composed again after the pointer lit another
// brush: the 129 x 582 picture of two tablets of eighteen 40 x 40 brush
// icons filled with the backdrop, the bar and its foot line filled, then
// each tablet's header band filled, its icons drawn over it in order and
// the line under it filled - beside pixman filling the same bytes with the
// same colours and running the same OVER composites of the same
// premultiplied pictures at the same places (a plain memory image target
// on both sides). The palette has no title strips or bar pictures here:
// both sides draw exactly the fills and icons above. Counters: ours_ms,
// reference_ms and ratio = pixman's time / ours (above 1: we are faster).
#include "Application/Editors/TpPaletteImage.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kIcon = 40;
constexpr int32_t kTablets = 2;
constexpr int32_t kIcons = 18;

ilImageRef memoryPicture(int32_t width, int32_t height) {
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    std::memset(made->getBuffer(), 0, size_t(width) * size_t(height) * 4);
    return held;
}

uint32_t* pixelsOf(ilImage* image) {
    return static_cast<uint32_t*>(dynamic_cast<ilDKMemoryImg*>(image)->getBuffer());
}

// A premultiplied rounded plate with a dark mark: what a brush icon is.
ilImageRef brushIcon(uint32_t seed) {
    ilImageRef picture = memoryPicture(kIcon, kIcon);
    uint32_t* px = pixelsOf(picture.get());
    for (int32_t y = 0; y < kIcon; ++y)
        for (int32_t x = 0; x < kIcon; ++x) {
            const float dx = std::fabs(x + 0.5f - 20), dy = std::fabs(y + 0.5f - 20);
            const bool inside = dx < 19 && dy < 19 && (dx < 15 || dy < 15 || dx + dy < 33);
            const bool mark = std::fabs(dx - dy + float(seed % 7)) < 3;
            px[y * kIcon + x] = !inside ? 0u : mark ? 0xFF303030u : 0xFFF2F4F4u;
        }
    return picture;
}

uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

pixman_color_t pixmanColour(uint32_t argb) {
    auto c = [&](int shift) { return uint16_t(((argb >> shift) & 0xFF) * 257); };
    return pixman_color_t{c(16), c(8), c(0), c(24)};
}

struct Palette {
    Palette() : image(1) {
        image.setColumns(3);
        for (int32_t t = 0; t < kTablets; ++t) {
            auto* tablet = new TpBrushTablet(t, kIcon, kIcon, kIcons, 3, 0, 2);
            for (int32_t i = 0; i < kIcons; ++i)
                (void)tablet->addIcon(100 * (t + 1) + i, u"", u"", u"");
            (void)image.addTablet(tablet);
        }
        (void)image.refresh();
        width = image.pixelWidth();
        height = image.pixelHeight();
        target = memoryPicture(width, height);
        image.setTargetImage(target.get());
        for (int32_t t = 0; t < kTablets; ++t)
            for (int32_t i = 0; i < kIcons; ++i) {
                icons.push_back(brushIcon(uint32_t(t * kIcons + i)));
                TpStateIcons* icon = image.iconById(100 * (t + 1) + i);
                icon->setImage(0, icons.back().get());
                places.push_back({icon->x(), icon->y()});
            }
        reference = memoryPicture(width, height);
    }

    // pixman's side: the same fills and composites, rows counted upward as
    // the palette counts them (row r of the picture is memory row r).
    void composeWithPixman() {
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                                       pixelsOf(reference.get()), width * 4);
        auto fill = [&](pixman_op_t op, uint32_t argb, int32_t y, int32_t h) {
            const int32_t top = std::min(y + h, height), bottom = std::max(y, 0);
            if (top <= bottom)
                return;
            const pixman_color_t colour = pixmanColour(argb);
            const pixman_rectangle16_t box{0, int16_t(bottom), uint16_t(width),
                                           uint16_t(top - bottom)};
            pixman_image_fill_rectangles(op, dst, &colour, 1, &box);
        };
        fill(PIXMAN_OP_SRC, opaque(240, 240, 240), 0, height);
        const int32_t y0 = height - 26;
        fill(PIXMAN_OP_OVER, opaque(55, 0, 0), y0, 26);
        fill(PIXMAN_OP_OVER, opaque(134, 132, 132), y0 + 1, 26);
        int32_t y = y0;
        size_t next = 0;
        for (int32_t t = 0; t < kTablets; ++t) {
            TpBrushTablet* tablet = image.tabletAtIndex(t);
            fill(PIXMAN_OP_OVER, opaque(140, 140, 140), y - 17, 17);
            for (int32_t i = 0; i < kIcons; ++i, ++next) {
                pixman_image_t* src = pixman_image_create_bits(
                    PIXMAN_a8r8g8b8, kIcon, kIcon, pixelsOf(icons[next].get()), kIcon * 4);
                pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0,
                                         places[next].first, places[next].second, kIcon, kIcon);
                pixman_image_unref(src);
            }
            fill(PIXMAN_OP_OVER, opaque(55, 0, 0), y - tablet->expandedHeight(), 1);
            y -= tablet->height();
        }
        pixman_image_unref(dst);
    }

    TpPaletteImage image;
    int32_t width = 0;
    int32_t height = 0;
    ilImageRef target;
    ilImageRef reference;
    std::vector<ilImageRef> icons;
    std::vector<std::pair<int32_t, int32_t>> places;
};

void BM_ComposeBrushPalette(benchmark::State& state) {
    Palette palette;
    int32_t lit = 0;
    BenchComparison::runBesideReference(
        state,
        [&] {
            // The pointer moved onto another brush.
            (void)palette.image.setHoverIcon(palette.image.iconById(100 + lit));
            lit = (lit + 1) % kIcons;
            palette.image.compose();
            benchmark::DoNotOptimize(pixelsOf(palette.target.get()));
        },
        [&] {
            palette.composeWithPixman();
            benchmark::DoNotOptimize(pixelsOf(palette.reference.get()));
        },
        // Both pictures after the first run of each: the share of the
        // pixels with a byte more than 4 apart (ours lights the brush under
        // the pointer, pixman's picture has no light); above 5% the case
        // stops.
        BenchComparison::Honesty{
            [&] {
                const size_t n = size_t(palette.width) * size_t(palette.height);
                const uint32_t* a = pixelsOf(palette.target.get());
                const uint32_t* b = pixelsOf(palette.reference.get());
                size_t differing = 0;
                for (size_t i = 0; i < n; ++i)
                    differing += BenchComparison::maxByteDifference(a + i, b + i, 4) > 4;
                const double percent = 100.0 * double(differing) / double(n);
                if (percent > 5.0)
                    return BenchComparison::Comparison::different(std::to_string(percent) +
                                                                  "% of the pixels differ");
                return BenchComparison::Comparison::within(percent,
                                                           BenchComparison::Comparison::Percent);
            },
            nullptr});
    state.SetItemsProcessed(state.iterations() * palette.width * palette.height);
}

} // namespace

BENCHMARK(BM_ComposeBrushPalette)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
