// The lagoon composed again after the pen rolls over another button: the
// 251 x 200 panel cleared, its background and twelve overlays (seven
// marking-menu buttons of 40-70 pixels, the notification button, the
// colour indicator with its mask and frame, the tool indicator, undo and
// redo) drawn over it in order, beside pixman clearing the same target and
// running the same OVER chain of the same premultiplied pictures at the
// same places. Counters: ours_ms, reference_ms and ratio = pixman's time /
// ours (above 1: we are faster).
//
// The colour puck's picture composed again after its colour changed: the
// 95 x 95 picture cleared, then the swatch and the frame drawn over it
// (what the pad does for every new colour), beside pixman clearing the
// same bytes and running the same two OVER composites.
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A premultiplied disc of the colour, soft at its rim.
ilImageRef disc(int32_t side, uint32_t colour) {
    ilImageRef picture = TpLagoonOverlay::newPicture(side, side);
    auto* px = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(picture.get()));
    const float r = side / 2.0f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = r - std::sqrt(dx * dx + dy * dy);
            const uint32_t a = d >= 1 ? 255 : d <= 0 ? 0 : uint32_t(d * 255);
            uint32_t p = 0;
            for (int c = 0; c < 3; ++c)
                p |= (((colour >> (8 * c)) & 0xFF) * a / 255) << (8 * c);
            px[y * side + x] = p | (a << 24);
        }
    return picture;
}

struct Lagoon {
    Lagoon() {
        background = TpLagoonOverlay::newPicture(251, 200);
        auto* px = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(background.get()));
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 251; ++x)
                px[y * 251 + x] = x * x + y * y < 212 * 212 ? 0xCCB6B8BBu : 0;
        compositor = std::make_unique<TpLagoonCompositor>(
            background.get(), background.get(), background.get(), background.get(), 0, nullptr);
        const int32_t menus[7][3] = {{55, 131, 52}, {96, 111, 70}, {131, 87, 50}, {159, 56, 50},
                                     {179, 18, 50}, {6, 141, 40},  {245, 141, 40}};
        for (const auto& m : menus) {
            pictures.push_back(disc(m[2], 0xFF3F7FBF));
            pictures.push_back(disc(m[2], 0xFF8FBFEF));
            overlays.push_back(
                std::make_unique<TpMMLagoonOverlay>(m[0], m[1], pictures[pictures.size() - 2].get(),
                                                    nullptr, pictures.back().get(), nullptr));
        }
        pictures.push_back(disc(24, 0xFFE04040));
        pictures.push_back(disc(30, 0xE0E0E0E0));
        auto bell = std::make_unique<TpToolIndicatorLagoonOverlay>(16, 16);
        bell->setImage(pictures[pictures.size() - 2].get());
        bell->setOverImageCopy(pictures.back().get());
        overlays.push_back(std::move(bell));
        auto colour =
            std::make_unique<TpColorIndicatorLagoonOverlay>(17, 60, u"", u"", u"", u"", u"");
        ilImageRef frame = disc(30, 0xFF404040);
        ilImageRef mask = disc(22, 0xFFFFFFFF);
        ilImageRef maskFull = TpLagoonOverlay::newPicture(30, 30);
        {
            auto* m = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(maskFull.get()));
            auto* s = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(mask.get()));
            for (int32_t y = 0; y < 22; ++y)
                for (int32_t x = 0; x < 22; ++x)
                    m[(y + 4) * 30 + x + 4] = s[y * 22 + x];
        }
        colour->setImageCopy(frame.get());
        colour->setOverImageCopy(frame.get());
        colour->setMaskFrom(maskFull.get());
        colour->setColor(0xFF2050A0u);
        overlays.push_back(std::move(colour));
        auto tool = std::make_unique<TpToolIndicatorLagoonOverlay>(16, 87);
        pictures.push_back(disc(24, 0xFFD8A030));
        tool->setImage(pictures.back().get());
        tool->setOverImageCopy(pictures[pictures.size() - 2].get());
        overlays.push_back(std::move(tool));
        pictures.push_back(disc(30, 0xFFF2F2F2));
        overlays.push_back(std::make_unique<TpMMLagoonOverlay>(94, 16, pictures.back().get(),
                                                               nullptr, nullptr, nullptr));
        pictures.push_back(disc(26, 0xFFF2F2F2));
        overlays.push_back(std::make_unique<TpMMLagoonOverlay>(128, 16, pictures.back().get(),
                                                               nullptr, nullptr, nullptr));
        for (auto& overlay : overlays)
            compositor->addOverlay(overlay.get());
    }
    ilImageRef background;
    std::vector<ilImageRef> pictures;
    std::vector<std::unique_ptr<TpLagoonOverlay>> overlays;
    std::unique_ptr<TpLagoonCompositor> compositor;
};

pixman_image_t* pixmanOf(ilImage* image) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, image->getWidth(), image->getHeight(),
                                    reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(image)),
                                    image->getWidth() * 4);
}

void BM_LagoonHoverChange(benchmark::State& state) {
    Lagoon lagoon;
    // The reference's pictures: what each overlay shows in the states the
    // hover alternates between, taken once.
    struct Placed {
        pixman_image_t* image[2];
        ilImageRef keep[2];
        int32_t x, y, w, h;
    };
    std::vector<Placed> placed;
    for (auto& overlay : lagoon.overlays) {
        Placed p{};
        for (int k = 0; k < 2; ++k) {
            const int32_t original = overlay->state();
            if (k == 1 && overlay.get() == lagoon.overlays[2].get())
                overlay->setState(TpLagoonOverlay::kRolledOver);
            p.keep[k] = TpLagoonOverlay::copyOf(overlay->image().get());
            overlay->setState(original);
            p.image[k] = pixmanOf(p.keep[k].get());
        }
        p.w = p.keep[0]->getWidth();
        p.h = p.keep[0]->getHeight();
        p.x = overlay->x() - (p.w >> 1);
        p.y = overlay->y() - (p.h >> 1);
        placed.push_back(p);
    }
    std::vector<uint32_t> target(251 * 200);
    pixman_image_t* destination =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 251, 200, target.data(), 251 * 4);
    pixman_image_t* background = pixmanOf(lagoon.background.get());
    int oursHover = 0;
    int referenceHover = 0;
    TpLagoonOverlay* hovered = lagoon.overlays[2].get();
    BenchComparison::runBesideReference(
        state,
        [&] {
            oursHover ^= 1;
            hovered->setState(oursHover ? TpLagoonOverlay::kRolledOver : 0);
            benchmark::DoNotOptimize(lagoon.compositor->image());
        },
        [&] {
            referenceHover ^= 1;
            std::memset(target.data(), 0, target.size() * 4);
            pixman_image_composite32(PIXMAN_OP_OVER, background, nullptr, destination, 0, 0, 0, 0,
                                     0, 0, 251, 200);
            for (const Placed& p : placed)
                pixman_image_composite32(PIXMAN_OP_OVER, p.image[referenceHover], nullptr,
                                         destination, 0, 0, 0, 0, p.x, p.y, p.w, p.h);
            benchmark::DoNotOptimize(target.data());
        });
    for (Placed& p : placed)
        for (pixman_image_t* image : p.image)
            pixman_image_unref(image);
    pixman_image_unref(background);
    pixman_image_unref(destination);
}
BENCHMARK(BM_LagoonHoverChange)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);

void BM_ColorPuckCompose(benchmark::State& state) {
    ilImageRef target = TpLagoonOverlay::newPicture(95, 95);
    ilImageRef swatch = disc(50, 0xFF2050A0);
    ilImageRef swatchWhole = TpLagoonOverlay::newPicture(95, 95);
    TpPadImages::blendOverAt(swatchWhole.get(), swatch.get(), 22, 23);
    ilImageRef frame = disc(95, 0x90303030);
    auto* framePixels = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(frame.get()));
    // A ring: the frame's middle left open for the swatch.
    for (int32_t y = 0; y < 95; ++y)
        for (int32_t x = 0; x < 95; ++x)
            if ((x - 47) * (x - 47) + (y - 47) * (y - 47) < 26 * 26)
                framePixels[y * 95 + x] = 0;
    std::vector<uint32_t> reference(95 * 95);
    pixman_image_t* destination =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 95, 95, reference.data(), 95 * 4);
    pixman_image_t* swatchImage = pixmanOf(swatchWhole.get());
    pixman_image_t* frameImage = pixmanOf(frame.get());
    BenchComparison::runBesideReference(
        state,
        [&] {
            TpPadImages::clear(target.get());
            TpPadImages::blendOver(target.get(), swatchWhole.get());
            TpPadImages::blendOver(target.get(), frame.get());
            benchmark::DoNotOptimize(TpLagoonOverlay::pixelsOf(target.get()));
        },
        [&] {
            std::memset(reference.data(), 0, reference.size() * 4);
            pixman_image_composite32(PIXMAN_OP_OVER, swatchImage, nullptr, destination, 0, 0, 0, 0,
                                     0, 0, 95, 95);
            pixman_image_composite32(PIXMAN_OP_OVER, frameImage, nullptr, destination, 0, 0, 0, 0,
                                     0, 0, 95, 95);
            benchmark::DoNotOptimize(reference.data());
        });
    pixman_image_unref(swatchImage);
    pixman_image_unref(frameImage);
    pixman_image_unref(destination);
}
BENCHMARK(BM_ColorPuckCompose)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
