// The lagoon composed again after the pen rolls over another button: the
// 251 x 200 panel cleared, its background and twelve overlays (seven
// marking-menu buttons of 40-70 pixels, the notification button, the
// colour indicator with its mask and frame, the tool indicator, undo and
// redo) drawn over it in order, beside pixman clearing the same target and
// running the same OVER chain of the same premultiplied pictures at the
// same places. Counters: ours_ms, reference_ms and ratio = pixman's time /
// ours (above 1: we are faster).
//
// Before timing, after one run of each side, the lagoon's composed picture,
// the puck's and the palette's are compared with pixman's, each byte within
// kOverTolerance steps (pixman divides by 255 where the pad's blends
// divide by 256); a larger difference stops the row.
//
// The colour puck's picture composed again after its colour changed: the
// 95 x 95 picture cleared, then the swatch and the frame drawn over it
// (what the pad does for every new colour), beside pixman clearing the
// same bytes and running the same two OVER composites.
//
// The colour palette's refresh after a colour change, on pictures of its
// size (150 x 175) made here with the masks' shapes: the two swatches
// filled through their masks, the picture cleared, the background, the
// current colour, the diamond and the hue ring drawn over it, then the two
// markers (15 x 14) at their places: the calls `TpColorPalette::refresh`
// makes. Beside pixman doing the same: two SRC composites of a solid
// colour through an a8 mask, the clear, four OVER composites and two
// placed OVER composites. Its pictures are pixman's a8b8g8r8, the pad's
// byte order: with a8r8g8b8, as before, pixman's solid colours came out
// with red and blue swapped, and the markers went to rows counted from
// the other edge, where the pad puts them at their own rows: both showed
// in the comparison before timing, and the reference now does the same.
//
// Moving the colour puck across a 1920 x 1080 canvas view: the view (memory
// backed, its canvas already drawn) moves the puck's overlay, invalidating
// and repainting only the old and the new box, 60 steps of 24 pixels a run
// (10 runs a repetition), beside the same view moving it with updates held
// and then redrawing the whole view at each step; there ratio = the whole
// redraws' time / ours. Before timing, after one run of each, what each
// view's last frame shows (the canvas with the puck over it, drawn whole)
// is compared byte for byte; a difference stops the row.
#include "Application/Document/TpCanvasFrame.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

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

constexpr int kOverTolerance = 2;

// Our picture of width x height beside pixman's target of the same size.
BenchComparison::Comparison samePixels(ilImage* ours, const std::vector<uint32_t>& theirs,
                                       int32_t width, int32_t height) {
    if (!ours || ours->getWidth() != width || ours->getHeight() != height)
        return BenchComparison::Comparison::different("our picture is not the target's size");
    return BenchComparison::compareBytes(TpLagoonOverlay::pixelsOf(ours), theirs.data(),
                                         theirs.size() * 4, kOverTolerance);
}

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
        },
        BenchComparison::Honesty{
            [&] { return samePixels(lagoon.compositor->image(), target, 251, 200); }});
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
        },
        BenchComparison::Honesty{[&] { return samePixels(target.get(), reference, 95, 95); }});
    pixman_image_unref(swatchImage);
    pixman_image_unref(frameImage);
    pixman_image_unref(destination);
}
BENCHMARK(BM_ColorPuckCompose)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);

// A one-channel mask of the picture's size: 255 inside the disc of radius
// r about (cx, cy), soft at its rim.
ilImageRef maskDisc(int32_t w, int32_t h, float cx, float cy, float r) {
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, 1), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef ref(image);
    (void)image->validate();
    auto* px = static_cast<uint8_t*>(image->getBuffer());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float d = r - std::sqrt(dx * dx + dy * dy);
            px[y * w + x] = uint8_t(d >= 1 ? 255 : d <= 0 ? 0 : int(d * 255));
        }
    image->markAltered(ilChange::Content);
    return ref;
}

void BM_ColorPaletteRefresh(benchmark::State& state) {
    constexpr int32_t w = 150, h = 175;
    ilImageRef background = disc(150, 0xE0D0D0D0);
    ilImageRef backgroundWhole = TpLagoonOverlay::newPicture(w, h);
    TpPadImages::blendOverAt(backgroundWhole.get(), background.get(), 0, 12);
    ilImageRef backgroundMask = maskDisc(w, h, 75.0f, 87.0f, 30.0f);
    ilImageRef diamondMask = maskDisc(w, h, 75.0f, 87.0f, 34.0f);
    ilImageRef current = TpPadImages::pictureLike(backgroundMask.get());
    ilImageRef diamond = TpPadImages::pictureLike(diamondMask.get());
    ilImageRef ring = disc(130, 0xFFC04080);
    ilImageRef ringWhole = TpLagoonOverlay::newPicture(w, h);
    TpPadImages::blendOverAt(ringWhole.get(), ring.get(), 10, 22);
    {
        // The ring's middle left open.
        auto* px = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(ringWhole.get()));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if ((x - 75) * (x - 75) + (y - 87) * (y - 87) < 52 * 52)
                    px[y * w + x] = 0;
    }
    ilImageRef marker = TpLagoonOverlay::newPicture(15, 14);
    {
        auto* px = reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(marker.get()));
        for (int32_t i = 0; i < 15 * 14; ++i)
            px[i] =
                (i % 15 == 0 || i % 15 == 14 || i < 15 || i >= 13 * 15) ? 0xFF000000u : 0x80FFFFFFu;
    }
    ilImageRef composite = TpPadImages::pictureLike(backgroundMask.get());
    const ktColor colours[2] = {ktColor(0.8f, 0.2f, 0.1f, 1.0f), ktColor(0.1f, 0.5f, 0.9f, 1.0f)};
    const int32_t markers[2][2] = {{116, 90}, {60, 80}};
    int oursTurn = 0;

    std::vector<uint32_t> target(size_t(w) * h), currentRef(size_t(w) * h),
        diamondRef(size_t(w) * h);
    // The pad's pictures keep red in the first byte: pixman's a8b8g8r8,
    // so that its solid colours land in the bytes ours fill.
    auto inOurOrder = [](ilImage* image) {
        return pixman_image_create_bits(
            PIXMAN_a8b8g8r8, image->getWidth(), image->getHeight(),
            reinterpret_cast<uint32_t*>(TpLagoonOverlay::pixelsOf(image)), image->getWidth() * 4);
    };
    pixman_image_t* destination =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, target.data(), w * 4);
    pixman_image_t* currentImage =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, currentRef.data(), w * 4);
    pixman_image_t* diamondImage =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, diamondRef.data(), w * 4);
    pixman_image_t* backgroundImage = inOurOrder(backgroundWhole.get());
    pixman_image_t* ringImage = inOurOrder(ringWhole.get());
    pixman_image_t* markerImage = inOurOrder(marker.get());
    // The same mask bytes, in rows padded to pixman's four-byte stride.
    constexpr int32_t stride = (w + 3) / 4 * 4;
    std::vector<uint32_t> backgroundMaskRows(size_t(stride) * h / 4),
        diamondMaskRows(size_t(stride) * h / 4);
    auto maskOf = [](ilImage* mask, std::vector<uint32_t>& rows) {
        const auto* from =
            static_cast<const uint8_t*>(static_cast<ilDKMemoryImg*>(mask)->getBuffer());
        auto* to = reinterpret_cast<uint8_t*>(rows.data());
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(to + size_t(y) * stride, from + size_t(y) * w, size_t(w));
        return pixman_image_create_bits(PIXMAN_a8, w, h, rows.data(), stride);
    };
    pixman_image_t* backgroundMaskImage = maskOf(backgroundMask.get(), backgroundMaskRows);
    pixman_image_t* diamondMaskImage = maskOf(diamondMask.get(), diamondMaskRows);
    int referenceTurn = 0;
    auto solid = [](const ktColor& c) {
        const pixman_color_t colour{uint16_t(c.red * 65535.0f), uint16_t(c.green * 65535.0f),
                                    uint16_t(c.blue * 65535.0f), uint16_t(c.alpha * 65535.0f)};
        return pixman_image_create_solid_fill(&colour);
    };
    pixman_image_t* solids[2] = {solid(colours[0]), solid(colours[1])};
    pixman_image_t* hue = solid(ktColor(1.0f, 0.0f, 0.0f, 1.0f));

    BenchComparison::runBesideReference(
        state,
        [&] {
            oursTurn ^= 1;
            TpPadImages::fillMasked(current.get(), backgroundMask.get(), colours[oursTurn]);
            TpPadImages::fillMasked(diamond.get(), diamondMask.get(), ktColor(1, 0, 0, 1));
            TpPadImages::clear(composite.get());
            TpPadImages::blendOver(composite.get(), backgroundWhole.get());
            TpPadImages::blendOver(composite.get(), current.get());
            TpPadImages::blendOver(composite.get(), diamond.get());
            TpPadImages::blendOver(composite.get(), ringWhole.get());
            for (const auto& m : markers)
                TpPadImages::blendOverAt(composite.get(), marker.get(), m[0], m[1]);
            benchmark::DoNotOptimize(TpLagoonOverlay::pixelsOf(composite.get()));
        },
        [&] {
            referenceTurn ^= 1;
            pixman_image_composite32(PIXMAN_OP_SRC, solids[referenceTurn], backgroundMaskImage,
                                     currentImage, 0, 0, 0, 0, 0, 0, w, h);
            pixman_image_composite32(PIXMAN_OP_SRC, hue, diamondMaskImage, diamondImage, 0, 0, 0, 0,
                                     0, 0, w, h);
            std::memset(target.data(), 0, target.size() * 4);
            for (pixman_image_t* layer : {backgroundImage, currentImage, diamondImage, ringImage})
                pixman_image_composite32(PIXMAN_OP_OVER, layer, nullptr, destination, 0, 0, 0, 0, 0,
                                         0, w, h);
            for (const auto& m : markers)
                pixman_image_composite32(PIXMAN_OP_OVER, markerImage, nullptr, destination, 0, 0, 0,
                                         0, m[0], m[1], 15, 14);
            benchmark::DoNotOptimize(target.data());
        },
        BenchComparison::Honesty{[&] { return samePixels(composite.get(), target, w, h); }});
    for (pixman_image_t* image :
         {destination, currentImage, diamondImage, backgroundImage, ringImage, markerImage,
          backgroundMaskImage, diamondMaskImage, solids[0], solids[1], hue})
        pixman_image_unref(image);
}
BENCHMARK(BM_ColorPaletteRefresh)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);

// The canvas as the stack drew it once: nothing changes under a moving pad.
std::vector<uint8_t>& benchCanvas() {
    static std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(1920) * 1080 * 4);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = uint8_t((i * 2654435761u) >> 24);
        return p;
    }();
    return pixels;
}

void canvasRenderer(void* buffer, int32_t width, int32_t height, int32_t, bool whole) {
    if (whole && size_t(width) * size_t(height) * 4 == benchCanvas().size())
        std::memcpy(buffer, benchCanvas().data(), benchCanvas().size());
}

// What a window showing the view's last frame whole draws: the canvas,
// then each picture over it at its place (premultiplied, at its opacity).
// Lines are not drawn; a frame with one is left out (empty answer), since
// the puck's frames carry none.
std::vector<uint8_t> shownPicture(const TpCanvasFrame& frame) {
    if (!frame.canvas || frame.width <= 0 || frame.height <= 0)
        return {};
    const size_t w = size_t(frame.width), h = size_t(frame.height);
    std::vector<uint8_t> shown(frame.canvas, frame.canvas + w * h * 4);
    for (const TpCanvasFrame::Item& item : frame.items) {
        if (item.isLine)
            return {};
        const TpCanvasFrame::Picture& p = item.picture;
        const int opacity = int(p.opacity * 255.0f + 0.5f);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const int32_t vx = p.x + x, vy = p.y + y;
                if (vx < 0 || vy < 0 || vx >= frame.width || vy >= frame.height)
                    continue;
                const uint8_t* from = p.pixels + (size_t(y) * size_t(p.width) + size_t(x)) * 4;
                uint8_t* to = &shown[(size_t(vy) * w + size_t(vx)) * 4];
                const int alpha = from[3] * opacity / 255;
                for (int c = 0; c < 4; ++c)
                    to[c] = uint8_t((from[c] * opacity + to[c] * (255 - alpha)) / 255);
            }
    }
    return shown;
}

void BM_ColorPuckMove(benchmark::State& state) {
    const TpLayerStackView::StackRenderer previous =
        TpLayerStackView::setStackRenderer(&canvasRenderer);
    ilImageRef puck = disc(95, 0xC0406080);
    TpLayerStackView* ours = new TpLayerStackView(1);
    TpLayerStackView* whole = new TpLayerStackView(2);
    for (TpLayerStackView* view : {ours, whole}) {
        view->retain();
        view->setMemorySize(1920, 1080);
        view->setColorPadImage(puck.get());
        (void)view->addOverlay(puck.get(), TpOverlayPosition{100, 500}, true, 1.0f, true);
        view->redrawNow();
    }
    // 60 steps of 24 pixels across the view and back.
    auto place = [](int step) { return TpOverlayPosition{100 + 24 * (step % 60), 500}; };
    int oursStep = 0, wholeStep = 0;
    static BenchComparison::FirstUse first;
    BenchComparison::runBesideReference(
        state,
        [&] {
            for (int i = 0; i < 60; ++i)
                (void)ours->moveOverlay(puck.get(), place(++oursStep));
            benchmark::DoNotOptimize(ours->paintCount());
        },
        [&] {
            for (int i = 0; i < 60; ++i) {
                whole->setDeferUpdates(true);
                (void)whole->moveOverlay(puck.get(), place(++wholeStep));
                whole->setDeferUpdates(false);
                whole->redrawNow();
            }
            benchmark::DoNotOptimize(whole->paintCount());
        },
        BenchComparison::Honesty{
            [&] {
                // After a run each, both have the puck at the same place: what
                // their last frames show, drawn whole, must be the same bytes.
                const std::vector<uint8_t> mine = shownPicture(ours->lastFrame());
                const std::vector<uint8_t> theirs = shownPicture(whole->lastFrame());
                if (mine.empty() || mine.size() != theirs.size())
                    return BenchComparison::Comparison::different(
                        "a view's last frame is missing or of another size");
                if (oursStep != wholeStep || ours->lastFrame().items.size() != 1)
                    return BenchComparison::Comparison::different(
                        "the views did not move the puck alike");
                return BenchComparison::compareBytes(mine.data(), theirs.data(), mine.size(), 0);
            },
            &first});
    state.counters["paints"] = double(ours->paintCount());
    for (TpLayerStackView* view : {ours, whole}) {
        (void)view->removeOverlay(puck.get(), true, false);
        view->setColorPadImage(nullptr);
        view->release();
    }
    TpLayerStackView::setStackRenderer(previous);
}
// A whole redraw takes tens of milliseconds: a fixed count of runs keeps
// the interleaved reference from stretching the benchmark to minutes.
BENCHMARK(BM_ColorPuckMove)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
