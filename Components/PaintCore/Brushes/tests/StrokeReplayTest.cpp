/*
 * Checks that a jittered stroke can be replayed: one seed must give identical pixels twice, and
 * another seed must give different ones. A helper first resets the shared state that feeds the
 * result, then sends a fixed path point by point through a stroke and its stamping object into a
 * new smart image and reads that image back as bytes. The test compares such runs for a plain
 * colour stamp and for an image stamp.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/SmoothInterpolate2D.h"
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

constexpr int kSide = 200;

/// Paints one jittered stroke through a real paint chain into a new smart
/// image and returns its pixels.
std::vector<uint8_t> paintStroke(uint32_t seed, bool colourImage) {
    installBrushLibrary();
    // The cache is shared between runs, so it is emptied to give each replay the same start.
    stampImageCache().clear();
    seedStrokeRandomness(seed);
    // The masked blends dither from a counter of their own: a replay
    // restarts it too.
    Pixel::resetPixelDitherState();
    setStrokeVariation(0.3, 20, 8, 6, 0);
    auto* target = new ilSmartImage(zeroPixelRGBA);
    target->ref();
    auto* ops = new PaintOps(target, 1);
    ops->ref();
    (void)ops->setBlendFunc(1, 7);
    Hold<Stamp> stamp(new Stamp);
    if (colourImage)
        stamp->setPaintSource(new ImagePaintObj(makeImage(
            64, 64, 4, [](int x, int y, int k) { return k == 3 ? 255 : (x * 4 + y * (k + 1)) & 0xff; })));
    else
        stamp->setColor(0.8f, 0.3f, 0.1f, 1.0f);
    Stroke stroke;
    stroke.radiusFixed = stroke.opacityFixed = false;
    {
        // The enclosing block destroys this object before the pixels are read and before ops,
        // which it was given by pointer, is released.
        StampStrokeImpl impl(&stroke, ops, stamp.p, new SmoothInterpolate2D(0.9f, 0.921f, 6), 1);
        const float path[][4] = {{20, 20, 6, 0.9f},   {60, 40, 9, 0.7f},    {110, 50, 12, 0.5f},
                                 {150, 100, 7, 0.8f}, {170, 160, 10, 0.6f}, {175, 170, 10, 0.6f}};
        stroke.markNextStart();
        for (const auto& p : path) {
            stroke.addPoint(p, p[2], p[3], 1, 0);
            impl.processPoints();
        }
        // The last point has already been processed when the end is marked, so one more processing
        // call follows to act on the mark.
        stroke.markLastEnd();
        impl.processPoints();
    }
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    EXPECT_EQ(target->readRegion(0, 0, 0, kSide, kSide, 1, pixels.data(), 0, 0, 0, kSide, kSide, 1,
                                 &layout),
              0);
    ops->unref();
    target->unref();
    // Variation, hooks and cache outlive this function, so they are put back for whatever runs
    // next in the process.
    setStrokeVariation(0, 0, 0, 0, 0);
    installBrushResourceHooks(BrushResourceHooks());
    stampImageCache().clear();
    return pixels;
}

} // namespace

TEST(StrokeReplay, RepeatsByteForByteWithOneSeed) {
    for (bool colourImage : {false, true}) {
        SCOPED_TRACE(colourImage ? "plain renderer (colour image)" : "separate renderer (colour)");
        const std::vector<uint8_t> a = paintStroke(11, colourImage);
        const std::vector<uint8_t> b = paintStroke(11, colourImage);
        const std::vector<uint8_t> c = paintStroke(12, colourImage);
        EXPECT_EQ(a, b);
        // A different seed has to change the picture; otherwise the equality above would also hold
        // with the jitter switched off.
        EXPECT_NE(a, c);
        size_t painted = 0;
        // Byte 3 is the first pixel's alpha, and steps of 4 visit the others. The bound of 2000
        // out of 40000 pixels is 5 percent, which rules out a nearly empty image.
        for (size_t i = 3; i < a.size(); i += 4)
            painted += a[i] != 0;
        EXPECT_GT(painted, 2000u);
        // Nothing near the far corner, where the stroke never went.
        EXPECT_EQ(a[(size_t(5) * kSide + 190) * 4 + 3], 0);
    }
}
