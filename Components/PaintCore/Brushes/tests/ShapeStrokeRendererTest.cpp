/*
 * Checks how the stroke renderer turns the polylines of a curve into a mask of stamps, how far the
 * result reaches and how it is painted. Each test builds a StrokeShape, sets its parameters and
 * calls buildMask directly, without going through the shape's own refresh. Parameters must be set
 * before buildMask, because the mask is made from the values found at that moment. The mask is
 * then judged by single pixels and by the box of its data.
 */
#include "Components/PaintCore/Brushes/ShapeStrokeRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/tests/ShapeTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

/// A stroke shape over the curve's polylines, with the renderer dirty.
struct StrokeShape {
    StrokeShape(ShapeHost& host, const std::vector<Polyline>& lines)
        : parms(new ShapeImageParms(ShapePaint)),
          shape(new Shape(nullptr, nullptr, host.makeCurve(lines), parms.p)) {
        parms->setFillEnabled(false);
        // buildMask does its work only while this is set, and these tests call it themselves, so
        // the flag has to be raised by hand.
        renderer().maskDirty = 1;
    }
    ShapeStrokeRenderer& renderer() { return *shape->strokeRenderer; }
    // Declared before shape because members are initialised in this order and the shape's
    // constructor is given parms.p.
    Hold<ShapeImageParms> parms;
    Hold<Shape> shape;
};

uint8_t maskAt(ilImage* mask, int32_t x, int32_t y) {
    return readMask(mask, ImageBox(x, y, 0, 1, 1, 1))[0];
}

ImageBox dataBox(ilImage* mask) {
    ImageBox box;
    asSmartImage(mask)->getBounds(&box);
    return box;
}

} // namespace

TEST(ShapeStrokeRenderer, BoxReachesTheStampsAroundTheCurve) {
    ShapeHost host;
    StrokeShape s(host, {{100, 100, 200, 150}});
    ImageBox box;
    s.renderer().getBounds(&box, s.shape.p);
    // Radius 4: m = 5; 100 - 7 = 93; (200 + 14) - 93 + 1 = 122; (150 + 14) - 93 + 1 = 72.
    EXPECT_EQ(box, ImageBox(93, 93, 0, 122, 72, 1));
    PaintParams paint = s.parms->strokePaint();
    // The box starts m + 2 before the curve and ends 2 * (m + 2) after it. With m = 3 that is 100
    // - 5 = 95 on the left and 200 + 10 = 210 on the right, so the width is 116 and, with 160
    // below, the height 66.
    paint.radiusMax = 2.5f; // m = trunc(3.5) = 3
    s.parms->setStrokePaint(paint);
    s.renderer().getBounds(&box, s.shape.p);
    EXPECT_EQ(box, ImageBox(95, 95, 0, 210 - 95 + 1, 160 - 95 + 1, 1));

    // Without the curve services the box is all zeros, its depth included, unlike the box of an
    // empty clip, which has a depth of 1.
    host.withoutCurveServices();
    s.renderer().getBounds(&box, s.shape.p);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
    s.renderer().getBounds(&box, nullptr);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
}

TEST(ShapeStrokeRenderer, EachBSplineIsAStrokeOfItsOwnInOneMask) {
    ShapeHost host;
    // Three separate segments, far enough apart that nothing bridges them.
    StrokeShape s(host, {{10, 10, 40, 10}, {10, 40, 40, 40}, {10, 70, 40, 70}});
    s.renderer().buildMask(s.shape.p);
    EXPECT_EQ(s.renderer().maskDirty, 0);
    // One sampling for each polyline; a single one for all three would join the segments into one
    // stroke.
    EXPECT_EQ(host.samplings, 3);
    ilImage* mask = s.renderer().mask();
    ASSERT_NE(mask, nullptr);
    for (int32_t y : {10, 40, 70}) {
        SCOPED_TRACE(y);
        // Each stroke starts with a stamp at its first point.
        EXPECT_GT(maskAt(mask, 10, y), 200);
        EXPECT_GT(maskAt(mask, 25, y), 200);
        EXPECT_GT(maskAt(mask, 39, y), 100);
    }
    // Rows 25 and 55 lie 15 pixels from the nearest strokes, well beyond the stamp radius of 4.
    EXPECT_EQ(maskAt(mask, 25, 25), 0);
    EXPECT_EQ(maskAt(mask, 25, 55), 0);
    // The data bounds were recomputed: they hug the stamps.
    const ImageBox bounds = dataBox(mask);
    EXPECT_GE(bounds.x, 0);
    EXPECT_LE(bounds.x, 10);
    // The last stroke runs along row 70, so stamps of radius 4 end well before 80. A box left at
    // the size of a whole tile would fail here.
    EXPECT_LE(bounds.y + bounds.ny, 80);

    // Rebuilt only when dirty.
    s.renderer().buildMask(s.shape.p);
    EXPECT_EQ(s.renderer().mask(), mask);
}

// Switching the stroke off still counts as a finished build: the mask exists, is empty and is no
// longer dirty, and the curve is not sampled at all.
TEST(ShapeStrokeRenderer, StrokeOffLeavesAnEmptyMask) {
    ShapeHost host;
    StrokeShape s(host, {{10, 10, 40, 10}});
    s.parms->setStrokeEnabled(false);
    s.renderer().buildMask(s.shape.p);
    ASSERT_NE(s.renderer().mask(), nullptr);
    EXPECT_EQ(s.renderer().maskDirty, 0);
    EXPECT_EQ(host.samplings, 0);
    EXPECT_EQ(maskAt(s.renderer().mask(), 20, 10), 0);
    EXPECT_TRUE(dataBox(s.renderer().mask()).isEmpty());
}

TEST(ShapeStrokeRenderer, StampsLandOnlyInsideTheClipBox) {
    ShapeHost host;
    // Unclipped, stamps reach from -4096 to 4095.
    StrokeShape wide(host, {{-3000, 10, -2990, 10}, {5000, 10, 5010, 10}});
    wide.renderer().buildMask(wide.shape.p);
    EXPECT_GT(maskAt(wide.renderer().mask(), -2995, 10), 200);
    EXPECT_EQ(maskAt(wide.renderer().mask(), 5005, 10), 0);

    // The second segment starts at column 150, outside the clip box that ends at column 99, so it
    // leaves no stamps.
    StrokeShape clipped(host, {{10, 10, 20, 10}, {150, 50, 160, 50}});
    clipped.parms->setClipEnabled(true);
    clipped.parms->setClipBox(0, 0, 0, 100, 100, 1);
    clipped.renderer().buildMask(clipped.shape.p);
    EXPECT_GT(maskAt(clipped.renderer().mask(), 15, 10), 200);
    EXPECT_EQ(maskAt(clipped.renderer().mask(), 155, 50), 0);
}

TEST(ShapeStrokeRenderer, ParametersShapeTheStamps) {
    ShapeHost host;
    StrokeShape thin(host, {{20, 20, 60, 20}});
    thin.renderer().buildMask(thin.shape.p);
    StrokeShape wide(host, {{20, 20, 60, 20}});
    PaintParams paint = wide.parms->strokePaint();
    paint.radiusMax = 8.0f;
    wide.parms->setStrokePaint(paint);
    wide.renderer().buildMask(wide.shape.p);
    StrokeShape faint(host, {{20, 20, 60, 20}});
    // Uses the same radius of 8 as wide, so opacity is the only difference between these two
    // masks.
    faint.parms->setStrokePaint(paint);
    faint.parms->setStrokeOpacity(0.1f);
    faint.renderer().buildMask(faint.shape.p);
    // Row 26 is 6 pixels from the line at row 20: out of reach for a radius of 4, within reach for
    // 8.
    EXPECT_EQ(maskAt(thin.renderer().mask(), 40, 26), 0);
    EXPECT_GT(maskAt(wide.renderer().mask(), 40, 26), 0);
    EXPECT_GT(maskAt(faint.renderer().mask(), 40, 20), 0);
    EXPECT_LT(maskAt(faint.renderer().mask(), 40, 20), maskAt(wide.renderer().mask(), 40, 20) / 2);
}

TEST(ShapeStrokeRenderer, ApplyPaintsAColourThroughTheMask) {
    ShapeHost host;
    StrokeShape s(host, {{10, 10, 40, 10}});
    s.renderer().buildMask(s.shape.p);
    std::vector<uint32_t> canvas(64 * 64, 0u);
    ilImageRef target(new ilDKMemoryImg(canvas.data(), ilSize(64, 64, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    auto* ops = new PaintOps(target.get(), 1);
    ops->ref();
    // Without a colour image (no generator) nothing is painted.
    s.renderer().apply(ops, s.shape.p);
    EXPECT_EQ(canvas[10 * 64 + 20], 0u);
    // A colour handed to the mask directly is.
    const ImageBox b = dataBox(s.renderer().mask());
    std::vector<uint32_t> blue(size_t(b.nx) * size_t(b.ny), 0xFFFF0000u);
    ilImageRef colour(new ilDKMemoryImg(blue.data(), ilSize(b.nx, b.ny, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    ShapeRenderer::applyMask(s.renderer().mask(), colour.get(), ops);
    EXPECT_EQ(canvas[10 * 64 + 20], 0xFFFF0000u);
    EXPECT_EQ(canvas[30 * 64 + 20], 0u);
    ops->unref();
}
