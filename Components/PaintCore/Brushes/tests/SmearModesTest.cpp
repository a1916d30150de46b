// The smear paint modes as a painter sees them: one stroke across a picture
// of red and blue stripes (or across nothing), and what it did to the
// pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampImageCache.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int kW = 200, kH = 100;
constexpr int kStripe = 10;
constexpr int kStrokeY = 50;
constexpr float kRadius = 8.0f;

struct Rgba {
    uint8_t r, g, b, a;
};

using Picture = std::vector<Rgba>;

/// Red and blue vertical stripes, kStripe pixels wide, opaque.
Picture stripes() {
    Picture p(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[size_t(y) * kW + x] = (x / kStripe) % 2 ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 255};
    return p;
}

/// One left-to-right stroke along y = kStrokeY, in paint mode `mode` with
/// a green brush, over `start` (or over nothing when it is empty). The
/// stroke runs across the picture, from x = 30 to x = 170.
Picture paintStroke(int mode, const Picture& start, float opacity = 1.0f) {
    installBrushLibrary();
    stampImageCache().clear();
    Pixel::resetPixelDitherState();
    auto* target = new ilSmartImage(zeroPixelRGBA);
    target->ref();
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    if (!start.empty()) {
        Picture pixels = start;
        EXPECT_EQ(
            target->writeRegion(0, 0, 0, kW, kH, 1, pixels.data(), 0, 0, 0, kW, kH, 1, &layout), 0);
    }
    auto* ops = new PaintOps(target, 1);
    ops->ref();
    (void)ops->setBlendFunc(1, 7);
    ops->setPaintMode(mode);
    // The brush tool's pick-up rate of each mode.
    ops->setModeParam2(mode == 4 ? 0.4f : 0.8f);
    Hold<Stamp> stamp(new Stamp);
    stamp->setColor(0.0f, 1.0f, 0.0f, 1.0f);
    Stroke stroke;
    stroke.radiusFixed = stroke.opacityFixed = false;
    {
        StampStrokeImpl impl(&stroke, ops, stamp.p, new FltInterpolate2D(true), 1);
        stroke.markNextStart();
        for (int x = 30; x <= 170; x += 10) {
            const float p[2] = {float(x), float(kStrokeY)};
            stroke.addPoint(p, kRadius, opacity, 1, 0);
            impl.processPoints();
        }
        stroke.markLastEnd();
        impl.processPoints();
    }
    ops->endBatch();
    Picture out(size_t(kW) * kH);
    EXPECT_EQ(target->readRegion(0, 0, 0, kW, kH, 1, out.data(), 0, 0, 0, kW, kH, 1, &layout), 0);
    ops->unref();
    target->unref();
    installBrushResourceHooks(BrushResourceHooks());
    stampImageCache().clear();
    return out;
}

bool same(const Rgba& a, const Rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

/// What the stroke changed, and where.
struct Change {
    int changed = 0;
    int outsideBand = 0; ///< changed pixels farther than the radius + 2 from the stroke
    int green = 0;       ///< changed pixels that hold the brush's green
    int redIntoBlue = 0; ///< pixels of a blue stripe that now hold red
    int blueIntoRed = 0; ///< pixels of a red stripe that now hold blue
    int darkened = 0;    ///< stripe pixels whose colour lost a fifth, their alpha kept
    int thinned = 0;     ///< opaque pixels that lost more than 4 levels of alpha
};

Change compare(const Picture& before, const Picture& after) {
    Change c;
    const Rgba nothing{0, 0, 0, 0};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba& a = before.empty() ? nothing : before[size_t(y) * kW + x];
            const Rgba& b = after[size_t(y) * kW + x];
            if (same(a, b))
                continue;
            ++c.changed;
            const bool inBand =
                std::abs(y - kStrokeY) <= int(kRadius) + 2 && x >= 30 - 12 && x <= 170 + 12;
            c.outsideBand += !inBand;
            c.green += b.g > 8;
            if (a.b == 255 && b.r > 8)
                ++c.redIntoBlue;
            if (a.r == 255 && b.b > 8)
                ++c.blueIntoRed;
            if (a.a == 255 && b.a < 251)
                ++c.thinned;
            if (a.a == 255 && b.a >= 251 && std::max(b.r, b.b) < 204)
                ++c.darkened;
        }
    return c;
}

} // namespace

TEST(SmearModes, OneStrokeOverStripesAndOverNothing) {
    const Picture striped = stripes();
    // Carries: each stripe's colour reaches into the next one along the
    // stroke (left to right). The blender mixes by darkening: where it lays
    // red over blue, the pixel gets darker, never redder.
    const struct {
        const char* what;
        int mode;
        bool overStripes;
        bool changes;
        bool addsGreen;
        bool carries;
        bool darkens;
    } cases[] = {
        {"plain stamping over stripes", 0, true, true, true, false, false},
        {"smudge over stripes", 2, true, true, false, true, false},
        {"synthetic paint over stripes", 3, true, true, true, true, false},
        {"colourless blender over stripes", 4, true, true, false, false, true},
        {"synthetic paint over nothing", 3, false, true, true, false, false},
        {"colourless blender over nothing: nothing to move", 4, false, false, false, false, false},
        {"smudge over nothing: nothing to move", 2, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture before = c.overStripes ? striped : Picture();
        const Change d = compare(before, paintStroke(c.mode, before));
        if (!c.changes) {
            EXPECT_EQ(d.changed, 0);
            continue;
        }
        EXPECT_GT(d.changed, 1000);
        EXPECT_EQ(d.outsideBand, 0);
        if (c.addsGreen) {
            EXPECT_GT(d.green, 300);
        } else {
            EXPECT_EQ(d.green, 0);
        }
        if (c.carries) {
            EXPECT_GT(d.redIntoBlue, 200);
            EXPECT_GT(d.blueIntoRed, 200);
        }
        if (c.darkens) {
            EXPECT_GT(d.darkened, 500);
        }
        if (c.mode != 0) {
            EXPECT_EQ(d.thinned, 0);
        }
    }
}

TEST(SmearModes, SyntheticPaintRunsOutOfPaintOverNothing) {
    // The brush picks up the empty layer as it goes: its load thins out
    // along the stroke.
    const Picture after = paintStroke(3, Picture());
    auto alphaAt = [&](int x) { return after[size_t(kStrokeY) * kW + x].a; };
    EXPECT_GT(alphaAt(40), 100);
    EXPECT_LT(alphaAt(160), alphaAt(40));
}

TEST(SmearModes, SmudgeDragsAStripeAlongTheStroke) {
    // Behind the stroke's start the stripes are as they were; a red stripe's
    // colour reaches into the blue stripe that follows it along the stroke,
    // but not into the one before it.
    const Picture before = stripes();
    const Picture after = paintStroke(2, before);
    auto at = [&](int x) { return after[size_t(kStrokeY) * kW + x]; };
    EXPECT_TRUE(same(at(5), before[size_t(kStrokeY) * kW + 5]));
    // x 40..49 is red, 50..59 blue: the red reaches into 50.
    EXPECT_GT(at(51).r, 40);
    EXPECT_LT(at(51).b, 240);
}

TEST(SmearModes, AStampOfNoOpacityMovesNothing) {
    // The stamp's opacity is part of its coverage in every smear mode, as
    // in plain stamping.
    for (int mode : {2, 3, 4}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(compare(stripes(), paintStroke(mode, stripes(), 0.0f)).changed, 0);
    }
}
