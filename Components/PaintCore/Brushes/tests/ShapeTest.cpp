/*
 * Tests the shape object that ties curves, a settings record and the fill and stroke renderers
 * together. Curves come from a ShapeHost, which also counts those given back, so the host is
 * created before the shapes and outlives them. Rendering goes through refresh, which reaches the
 * target by way of the owner and takes two switches: rebuild the masks, and clip to the canvas.
 * Which renderer ran, and in what order, is read from the debug text, where each one appears by
 * its address.
 */
#include "Components/PaintCore/Brushes/Shape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/ShapeStrokeRenderer.h"
#include "Components/PaintCore/Brushes/tests/ShapeTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

// Four corners in order around the rectangle, eight numbers in all. The first corner is not
// repeated at the end.
Polyline rectangle(float x0, float y0, float x1, float y1) {
    return {x0, y0, x1, y0, x1, y1, x0, y1};
}

int debugLevel = 0;
int debugQuery() {
    return debugLevel;
}

/// Switches a debug level on for the scope.
struct DebugLevel {
    // The level lives in a global because the query is a plain function without arguments. Leaving
    // the scope sets it to 0 and removes the query instead of restoring an earlier level, so these
    // scopes must not be nested.
    explicit DebugLevel(int level) {
        debugLevel = level;
        setDebugLevelQuery(debugQuery);
    }
    ~DebugLevel() {
        debugLevel = 0;
        setDebugLevelQuery(nullptr);
    }
};

// Formats an address so that it can be searched for in the debug text and tells one renderer from
// the other.
std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

/// A 4-channel memory target and its paint operations.
struct Target {
    Target()
        : image(new ilDKMemoryImg(ilSize(64, 64, 1, 4), DataType::UChar,
                                  DimensionOrder::Interleaved)) {
        ops = new PaintOps(image.get(), 1);
        ops->ref();
    }
    // Runs before the image member is destroyed, so the operations are let go while their image
    // still exists.
    ~Target() { ops->unref(); }
    // A copy would share ops and unref it a second time, so copying is ruled out.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ilImageRef image;
    PaintOps* ops;
};

} // namespace

TEST(Shape, HandlesCountFromOneAndNameTheHandle) {
    ShapeHost host;
    // The counter is shared by all shapes of the process, so without the reset the numbers would
    // depend on the tests that ran before.
    Shape::resetHandleCounterForTesting();
    Hold<Shape> first(new Shape(nullptr, nullptr, nullptr, nullptr));
    Hold<Shape> second(new Shape(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(first->handle, 1);
    EXPECT_STREQ(first->name, "Shape-00000001");
    EXPECT_EQ(second->handle, 2);
    EXPECT_EQ(Shape::peekNextHandle(), 3);
    // Each of these nine shapes dies at the end of its pass, yet takes a handle from 3 to 11 for
    // good. The next one gets 12, written as C in eight hexadecimal digits; had peekNextHandle
    // used up a number, it would be D.
    for (int i = 0; i < 9; ++i)
        Hold<Shape> more(new Shape(nullptr, nullptr, nullptr, nullptr));
    Hold<Shape> twelfth(new Shape(nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(twelfth->name, "Shape-0000000C");
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->getParms(), nullptr);
}

TEST(Shape, RestCurveIsTheFirstStrokeCurve) {
    ShapeHost host;
    AG_CURVE* stroke = host.makeCurve({{0, 0, 10, 0}});
    Hold<Shape> shape(new Shape(nullptr, nullptr, stroke, nullptr));
    ASSERT_NE(shape->restCurve, nullptr);
    // The rest curve is a copy with the same points, not the same object, so it can outlive the
    // stroke curve it was made from.
    EXPECT_NE(shape->restCurve, stroke);
    EXPECT_EQ(host.pointsOf(shape->restCurve->bs0), (Polyline{0, 0, 10, 0}));
    AG_CURVE* rest = shape->restCurve;
    shape->setStrokeCurve(host.makeCurve({{0, 5, 10, 5}}), false);
    shape->setStrokeCurve(host.makeCurve({{0, 9, 10, 9}}), false);
    EXPECT_EQ(shape->restCurve, rest);
    // Each of the two calls freed the stroke curve it replaced. The rest curve is not among them
    // and keeps the points of the first stroke.
    EXPECT_EQ(host.freedCurves, 2); // the replaced stroke curves

    // A shape made without a stroke curve takes the first one it is given.
    Hold<Shape> later(new Shape(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(later->restCurve, nullptr);
    later->setStrokeCurve(host.makeCurve({{1, 1, 2, 2}}), false);
    ASSERT_NE(later->restCurve, nullptr);
    EXPECT_EQ(host.pointsOf(later->restCurve->bs0), (Polyline{1, 1, 2, 2}));
}

TEST(Shape, DestructionFreesItsCurvesThroughTheHost) {
    ShapeHost host;
    {
        Hold<Shape> shape(new Shape(nullptr, host.makeCurve({rectangle(0, 0, 4, 4)}),
                                    host.makeCurve({{0, 0, 4, 4}}), nullptr));
        // Two curves were passed in and the third is the rest curve copied from the stroke. The
        // shape owns all three, so a caller must not free a curve after handing it over.
        EXPECT_EQ(host.liveCurves(), 3);
    }
    EXPECT_EQ(host.liveCurves(), 0);
    EXPECT_EQ(host.freedCurves, 3);
}

TEST(Shape, CurvesAndParametersInvalidateTheMasks) {
    ShapeHost host;
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    Hold<Shape> shape(new Shape(nullptr, nullptr, nullptr, parms.p));
    // One reference is held by the test and one by the shape.
    EXPECT_EQ(parms->getRefCount(), 2);
    parms->clearMaskDirty();
    parms->clearChanged();
    // With false as the second argument the new curve is stored but the masks stay as they are;
    // true marks them dirty through the settings record. Only one curve has been freed after both
    // calls, since the shape had no fill curve to begin with.
    shape->setFillCurve(host.makeCurve({rectangle(0, 0, 4, 4)}), false);
    EXPECT_FALSE(parms->maskDirty());
    shape->setFillCurve(host.makeCurve({rectangle(0, 0, 5, 5)}), true);
    EXPECT_TRUE(parms->maskDirty());
    EXPECT_EQ(host.freedCurves, 1);

    // A replacement that differs in what the masks show rebuilds them; one
    // that does not only renders again.
    Hold<ShapeImageParms> same(new ShapeImageParms(ShapePaint));
    same->clearMaskDirty();
    same->clearChanged();
    shape->setParms(same.p);
    EXPECT_FALSE(same->maskDirty());
    EXPECT_TRUE(same->changed());
    // The shape let go of the old record when it took the new one, so only the test's reference is
    // left.
    EXPECT_EQ(parms->getRefCount(), 1);
    Hold<ShapeImageParms> thinner(new ShapeImageParms(ShapePaint));
    thinner->setStrokeOpacity(0.5f);
    // The opacity setter has just raised this flag. Clearing it makes sure that the flag checked
    // below comes from setParms, which compares the new record with the old one.
    thinner->clearMaskDirty();
    shape->setParms(thinner.p);
    EXPECT_TRUE(thinner->maskDirty());
    EXPECT_TRUE(shape->needsRender());
}

TEST(Shape, BoundsWithFillAndStrokeOffOrWithoutParametersAreNone) {
    ShapeHost host;
    // Six different numbers, so the check below notices if a getBounds that returns false still
    // writes to the box.
    ImageBox box(1, 2, 3, 4, 5, 6);
    Hold<Shape> bare(new Shape(nullptr, host.makeCurve({rectangle(0, 0, 4, 4)}), nullptr, nullptr));
    EXPECT_FALSE(bare->getBounds(&box));
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    parms->setFillEnabled(false);
    parms->setStrokeEnabled(false);
    Hold<Shape> off(new Shape(nullptr, host.makeCurve({rectangle(0, 0, 4, 4)}), nullptr, parms.p));
    EXPECT_FALSE(off->getBounds(&box));
    EXPECT_EQ(box, ImageBox(1, 2, 3, 4, 5, 6));
    // Rendering without parameters does nothing either.
    Target target;
    bare->render(target.ops, true, true);
    EXPECT_EQ(bare->fillRenderer->maskDirty, 0);
}

TEST(Shape, BoundsUniteFillAndStrokeAndAnInvertedFillTheCanvas) {
    ShapeHost host;
    // The corner is negative and the size unlike that of the shape, so the canvas cannot be
    // mistaken for the box of the curves.
    host.canvas = ImageBox(-10, -20, 0, 300, 200, 1);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    Target target;
    FakeShapeOwner owner(target.ops, 42);
    Hold<Shape> shape(new Shape(&owner, host.makeCurve({rectangle(10, 20, 30, 40)}),
                                host.makeCurve({{50, 60, 70, 80}}), parms.p));
    ImageBox box;
    parms->setStrokeEnabled(false);
    ASSERT_TRUE(shape->getBounds(&box));
    // The fill's right edge is 33, so the width is 33 - 8 + 1 = 26, and the height follows in the
    // same way from 18 to 43.
    EXPECT_EQ(box, ImageBox(8, 18, 0, 26, 26, 1)); // 10 - 2 .. 30 + 3
    parms->setStrokeEnabled(true);
    ASSERT_TRUE(shape->getBounds(&box));
    // The stroke reaches m = 5 beyond its box: 50 - 7 .. 70 + 14.
    EXPECT_EQ(box, ImageBox(8, 18, 0, 84 - 8 + 1, 94 - 18 + 1, 1));
    parms->setInverted(true);
    ASSERT_TRUE(shape->getBounds(&box));
    // An inverted fill covers what lies outside its curve, so the box grows to the canvas, which
    // is asked for with the owner's number 42.
    EXPECT_EQ(box, ImageBox(-10, -20, 0, 300, 200, 1));
    EXPECT_EQ(host.askedLayer, 42);
}

TEST(Shape, StrokeFirstRendersTheStrokeBeforeTheFill) {
    ShapeHost host;
    Target target;
    FakeShapeOwner owner(target.ops);
    for (bool strokeFirst : {false, true}) {
        SCOPED_TRACE(strokeFirst ? "stroke first" : "fill first");
        Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
        parms->setStrokeFirst(strokeFirst);
        Hold<Shape> shape(new Shape(&owner, host.makeCurve({rectangle(4, 4, 20, 20)}),
                                    host.makeCurve({{4, 30, 20, 30}}), parms.p));
        DiagnosticsCapture printed;
        {
            DebugLevel level(8110);
            shape->refresh(false, false);
        }
        const size_t fill =
            printed.text.find("Rendering Shape " + pointerText(shape->fillRenderer));
        const size_t stroke =
            printed.text.find("Rendering Shape " + pointerText(shape->strokeRenderer));
        // Both positions must be real before they are compared: npos is the largest value, so a
        // missing line would look like one that was printed last.
        ASSERT_NE(fill, std::string::npos);
        ASSERT_NE(stroke, std::string::npos);
        EXPECT_EQ(stroke < fill, strokeFirst);
        // Both masks were built and the flags cleared.
        EXPECT_NE(shape->fillRenderer->mask(), nullptr);
        EXPECT_NE(shape->strokeRenderer->mask(), nullptr);
        EXPECT_FALSE(parms->changed());
        EXPECT_FALSE(parms->maskDirty());
    }
}

TEST(Shape, RenderClipsToTheLayersCanvasBox) {
    ShapeHost host;
    // The canvas ends at column and row 11. Pixel 5, 5 is inside both the canvas and the
    // rectangle, while 20, 20 is inside the rectangle only and so shows the clip at work.
    host.canvas = ImageBox(0, 0, 0, 12, 12, 1);
    Target target;
    FakeShapeOwner owner(target.ops);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    parms->setStrokeEnabled(false);
    Hold<Shape> shape(
        new Shape(&owner, host.makeCurve({rectangle(2, 2, 30, 30)}), nullptr, parms.p));
    shape->refresh(false, true);
    // The clip was not set by the test: rendering with clip writes the switch and the canvas box
    // into the settings record.
    EXPECT_TRUE(parms->clipEnabled());
    EXPECT_EQ(parms->clipBox(), ImageBox(0, 0, 0, 12, 12, 1));
    const std::vector<uint8_t> inside =
        readMask(shape->fillRenderer->mask(), ImageBox(5, 5, 0, 1, 1, 1));
    const std::vector<uint8_t> outside =
        readMask(shape->fillRenderer->mask(), ImageBox(20, 20, 0, 1, 1, 1));
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(outside[0], 0);
    // Without clip the next render turns the clip off; the masks stay until
    // they are rebuilt.
    shape->refresh(false, false);
    EXPECT_FALSE(parms->clipEnabled());
    // The first argument forces the masks to be built again, this time without the clip, so pixel
    // 20, 20 is filled.
    shape->refresh(true, false);
    EXPECT_EQ(readMask(shape->fillRenderer->mask(), ImageBox(20, 20, 0, 1, 1, 1))[0], 255);
}

TEST(Shape, AWarpShapeNeverUsesItsFillOrStrokeRenderer) {
    ShapeHost host;
    Target target;
    FakeShapeOwner owner(target.ops);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeWarp));
    Hold<Shape> shape(new Shape(&owner, host.makeCurve({rectangle(4, 4, 20, 20)}),
                                host.makeCurve({{4, 30, 20, 30}}), parms.p));
    DiagnosticsCapture printed;
    {
        DebugLevel level(8110);
        // Even a forced rebuild builds nothing: both masks stay null and the host is asked for
        // neither a tessellation nor a sampling. Code that uses these renderers has to expect a
        // null mask for this kind.
        shape->refresh(true, false);
    }
    EXPECT_EQ(printed.text.find("Rendering Shape " + pointerText(shape->fillRenderer)),
              std::string::npos);
    EXPECT_EQ(printed.text.find("Rendering Shape " + pointerText(shape->strokeRenderer)),
              std::string::npos);
    EXPECT_EQ(shape->fillRenderer->mask(), nullptr);
    EXPECT_EQ(shape->strokeRenderer->mask(), nullptr);
    EXPECT_EQ(host.tessellations, 0);
    EXPECT_EQ(host.samplings, 0);
    // Its box is the warp's: the whole canvas while the grid shows.
    parms->setShowWarpGrid(true);
    ImageBox box;
    EXPECT_TRUE(shape->getBounds(&box));
    EXPECT_EQ(box, ImageBox(0, 0, 0, 200, 100, 1));
}

TEST(Shape, InactiveShapesDoNotRender) {
    ShapeHost host;
    Target target;
    FakeShapeOwner owner(target.ops);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapePaint));
    Hold<Shape> shape(
        new Shape(&owner, host.makeCurve({rectangle(4, 4, 20, 20)}), nullptr, parms.p));
    shape->setActive(false);
    shape->refresh(true, false);
    EXPECT_EQ(shape->fillRenderer->mask(), nullptr);
    // The changed flag survives the skipped refresh, so the pending change is still known when the
    // shape becomes active again.
    EXPECT_TRUE(parms->changed());
}

TEST(Shape, CopiesKeepHandleNameAndLinksWithTheirOwnParametersAndCurves) {
    ShapeHost host;
    Target target;
    FakeShapeOwner owner(target.ops);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeMask));
    parms->setInverted(true);
    Hold<Shape> shape(new Shape(&owner, host.makeCurve({rectangle(4, 4, 20, 20)}),
                                host.makeCurve({{1, 2, 3, 4}}), parms.p));
    // Rendered once so that there are masks to share, and then made inactive so that the copied
    // state differs from that of a new shape.
    shape->refresh(false, false);
    shape->setActive(false);
    Hold<Shape> copy(new Shape(*shape));
    EXPECT_EQ(copy->handle, shape->handle);
    EXPECT_STREQ(copy->name, shape->name);
    EXPECT_EQ(copy->layer, &owner);
    EXPECT_FALSE(copy->isActive());
    ASSERT_NE(copy->getParms(), nullptr);
    EXPECT_NE(copy->getParms(), parms.p);
    EXPECT_TRUE(copy->getParms()->inverted());
    // The copy holds the only reference to a record of its own, so later changes to one shape's
    // settings do not reach the other.
    EXPECT_EQ(copy->getParms()->getRefCount(), 1);
    EXPECT_NE(copy->fillCurve, shape->fillCurve);
    EXPECT_NE(copy->restCurve, shape->restCurve);
    EXPECT_EQ(host.pointsOf(copy->strokeCurve->bs0), (Polyline{1, 2, 3, 4}));
    // The renderers share the masks.
    EXPECT_EQ(copy->fillRenderer->mask(), shape->fillRenderer->mask());
    // The mask is shared, but the copied fill renderer reports no edges.
    EXPECT_EQ(copy->fillRenderer->edgeCount(), 0);

    // With no curves and no settings record, copying has to pass the nulls on instead of cloning
    // them.
    Hold<Shape> empty(new Shape(nullptr, nullptr, nullptr, nullptr));
    Hold<Shape> emptyCopy(new Shape(*empty));
    EXPECT_EQ(emptyCopy->fillCurve, nullptr);
    EXPECT_EQ(emptyCopy->getParms(), nullptr);
}

TEST(Shape, DumpsAtTheObjectDumpLevel) {
    ShapeHost host;
    Hold<Shape> shape(new Shape(nullptr, nullptr, nullptr, nullptr));
    DiagnosticsCapture printed;
    shape->dump();
    EXPECT_TRUE(printed.text.empty());
    // Declared after the capture and therefore destroyed first, so the level is off again before
    // the capture ends. The dump before this line printed nothing because no level was set.
    DebugLevel level(8214);
    shape->dump();
    EXPECT_NE(printed.text.find(std::string("][") + shape->name + "] handle["), std::string::npos);
    EXPECT_NE(printed.text.find("active[1]"), std::string::npos);
}
