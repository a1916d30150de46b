/*
 * Checks the settings record behind a shape's masks: its defaults, the flags changed and
 * maskDirty, comparison, reset, cloning and the inversion of a finished mask. A new record starts
 * with both flags up, so the tests that watch a call raise them clear them first. The tables of
 * cases pair a name with small functions that act on fresh records, so one case cannot leak into
 * the next. The last test runs applyMaskFinish on a real mask image and looks at pixels, fill
 * value and bounds.
 */
#include "Components/PaintCore/Brushes/ShapeImageParms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/tests/ShapeTestSupport.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// Both flags are raised by the constructor, so without this a check after a setter could not tell
// the setter's work from the constructor's.
void clearFlags(ShapeImageParms& parms) {
    parms.clearChanged();
    parms.clearMaskDirty();
}

} // namespace

TEST(ShapeImageParms, FreshRecordNeedsRender) {
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeStencil));
    EXPECT_TRUE(parms->needsRender());
    EXPECT_TRUE(parms->maskDirty());
    EXPECT_TRUE(parms->changed());
    EXPECT_EQ(parms->kind(), ShapeStencil);
    EXPECT_FALSE(parms->inverted());
    EXPECT_FALSE(parms->clipEnabled());
    EXPECT_EQ(parms->clipBox(), ImageBox(0, 0, 0, 0, 0, 1));
    EXPECT_EQ(parms->fillOpacity(), 1.0f);
    EXPECT_EQ(parms->warpDensity(), 40.0f);
    EXPECT_TRUE(parms->fillEnabled());
    EXPECT_TRUE(parms->strokeEnabled());
    EXPECT_FALSE(parms->strokeFirst());
    EXPECT_EQ(parms->strokePaint().profile.index, 4);
    EXPECT_EQ(parms->strokePaint().radiusMin, 4.0f);
    EXPECT_EQ(parms->strokeRadius(), 4.0f);
    EXPECT_EQ(parms->strokePaint().opacityMin, 1.0f);
    EXPECT_EQ(parms->strokePaint().opacityMax, 1.0f);
    EXPECT_EQ(parms->strokePaint().sourceLayer, -1);
    // Controllers never get a generator: no colour images.
    EXPECT_EQ(parms->fillImage(4, 4), nullptr);
    EXPECT_EQ(parms->strokeImage(4, 4), nullptr);
}

TEST(ShapeImageParms, SettersSetBothFlagsOnlyOnChange) {
    using Setter = std::function<void(ShapeImageParms&)>;
    struct Case {
        const char* name;
        Setter same;
        Setter other;
    };
    // The first function of each row repeats the constructor's default, for example 40 for the
    // warp density. If a default changes, its row must change too, or the check that no flag rises
    // fails.
    const std::vector<Case> cases = {
        {"fillEnabled", [](auto& p) { p.setFillEnabled(true); },
         [](auto& p) { p.setFillEnabled(false); }},
        {"strokeEnabled", [](auto& p) { p.setStrokeEnabled(true); },
         [](auto& p) { p.setStrokeEnabled(false); }},
        {"strokeFirst", [](auto& p) { p.setStrokeFirst(false); },
         [](auto& p) { p.setStrokeFirst(true); }},
        {"fillOpacity", [](auto& p) { p.setFillOpacity(1.0f); },
         [](auto& p) { p.setFillOpacity(0.5f); }},
        {"warpDensity", [](auto& p) { p.setWarpDensity(40.0f); },
         [](auto& p) { p.setWarpDensity(20.0f); }},
        {"showWarpGrid", [](auto& p) { p.setShowWarpGrid(false); },
         [](auto& p) { p.setShowWarpGrid(true); }},
        {"strokeOpacity", [](auto& p) { p.setStrokeOpacity(1.0f); },
         [](auto& p) { p.setStrokeOpacity(0.25f); }},
        {"strokeAspect", [](auto& p) { p.setStrokeAspect(1.0f); },
         [](auto& p) { p.setStrokeAspect(0.5f); }},
        {"strokeRotation", [](auto& p) { p.setStrokeRotation(0.0f); },
         [](auto& p) { p.setStrokeRotation(30.0f); }},
        {"strokeSpacing", [](auto& p) { p.setStrokeSpacing(1.0f); },
         [](auto& p) { p.setStrokeSpacing(2.0f); }},
        {"inverted", [](auto& p) { p.setInverted(false); }, [](auto& p) { p.setInverted(true); }},
        {"clipEnabled", [](auto& p) { p.setClipEnabled(false); },
         [](auto& p) { p.setClipEnabled(true); }},
        {"clipBox", [](auto& p) { p.setClipBox(0, 0, 0, 0, 0, 1); },
         [](auto& p) { p.setClipBox(1, 0, 0, 0, 0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeImageParms parms(ShapePaint);
        clearFlags(parms);
        // The order matters: same runs while both flags are down. The other way round, the flags
        // would already be up when same is checked.
        c.same(parms);
        EXPECT_FALSE(parms.changed());
        EXPECT_FALSE(parms.maskDirty());
        c.other(parms);
        EXPECT_TRUE(parms.changed());
        EXPECT_TRUE(parms.maskDirty());
    }
}

TEST(ShapeImageParms, ClipBoxComparesPositionAndSizeOnly) {
    ShapeImageParms parms(ShapePaint);
    parms.setClipBox(10, 20, 0, 30, 40, 1);
    clearFlags(parms);
    // Only the z position (5 against 0) and the depth (9 against 1) differ, so the call is ignored
    // as a whole: no flag rises and the old 0 and 1 stay stored.
    parms.setClipBox(10, 20, 5, 30, 40, 9);
    EXPECT_FALSE(parms.changed());
    EXPECT_FALSE(parms.maskDirty());
    EXPECT_EQ(parms.clipBox(), ImageBox(10, 20, 0, 30, 40, 1));
    // A width of 31 instead of 30 makes the box count as new. All six numbers are then stored, so
    // the 5 and the 9 that were ignored before now arrive too.
    parms.setClipBox(10, 20, 5, 31, 40, 9);
    EXPECT_TRUE(parms.maskDirty());
    EXPECT_EQ(parms.clipBox(), ImageBox(10, 20, 5, 31, 40, 9));
}

TEST(ShapeImageParms, StrokePaintIsCopiedAlwaysAndFlagsFollowItsShape) {
    ShapeImageParms parms(ShapePaint);
    clearFlags(parms);
    PaintParams paint = parms.strokePaint();
    parms.setStrokePaint(paint);
    EXPECT_FALSE(parms.changed());
    EXPECT_FALSE(parms.maskDirty());
    // A colour is not part of the stamp's shape: copied, no flags.
    paint.color = ktColor(0.5f, 0.25f, 0.125f, 1.0f);
    parms.setStrokePaint(paint);
    EXPECT_FALSE(parms.maskDirty());
    EXPECT_EQ(parms.strokePaint().color.green, 0.25f);
    // The colour change above left the flags down, so it is the radius alone, going from 4 to 9,
    // that raises them here.
    paint.radiusMax = 9.0f;
    parms.setStrokePaint(paint);
    EXPECT_TRUE(parms.maskDirty());
    EXPECT_TRUE(parms.changed());
    EXPECT_EQ(parms.strokeRadius(), 9.0f);
}

// Each row starts from two equal records, changes one and states whether differs must then report
// it. The question is asked from both sides, because the answer must not depend on which record
// was changed.
TEST(ShapeImageParms, DiffersInItsRuleOrder) {
    struct Case {
        const char* name;
        std::function<void(ShapeImageParms&)> change;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](auto&) {}, false},
        {"fill switched", [](auto& p) { p.setFillEnabled(false); }, true},
        {"stroke switched", [](auto& p) { p.setStrokeEnabled(false); }, true},
        {"fill opacity", [](auto& p) { p.setFillOpacity(0.5f); }, true},
        {"stroke opacity", [](auto& p) { p.setStrokeOpacity(0.5f); }, true},
        {"stroke aspect", [](auto& p) { p.setStrokeAspect(0.5f); }, true},
        {"stroke rotation", [](auto& p) { p.setStrokeRotation(5.0f); }, true},
        {"stroke spacing", [](auto& p) { p.setStrokeSpacing(3.0f); }, true},
        {"stroke paint radius",
         [](auto& p) {
             PaintParams paint = p.strokePaint();
             paint.radiusMax = 7.0f;
             p.setStrokePaint(paint);
         },
         true},
        {"stroke paint colour",
         [](auto& p) {
             PaintParams paint = p.strokePaint();
             paint.color = ktColor(1, 0, 0, 1);
             p.setStrokePaint(paint);
         },
         false},
        {"inversion and clip",
         [](auto& p) {
             // Each of these three setters raises maskDirty on its own record, yet differs stays
             // false. A caller cannot learn from differs alone that inversion, clip or warp
             // density changed.
             p.setInverted(true);
             p.setClipEnabled(true);
             p.setWarpDensity(3);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeImageParms a(ShapePaint), b(ShapePaint);
        c.change(b);
        EXPECT_EQ(b.differs(&a), c.expected);
        EXPECT_EQ(a.differs(&b), c.expected);
    }
    ShapeImageParms a(ShapePaint);
    EXPECT_FALSE(a.differs(nullptr));

    // With the stroke off, neither its values nor its paint count; with the
    // fill off, neither do the fill's.
    ShapeImageParms off(ShapePaint), offToo(ShapePaint);
    off.setStrokeEnabled(false);
    offToo.setStrokeEnabled(false);
    PaintParams paint = offToo.strokePaint();
    paint.radiusMax = 12.0f;
    offToo.setStrokePaint(paint);
    // The two records now disagree on the largest radius (4 against 12) and the stroke opacity (1
    // against 0.1). That is hidden only because both strokes are off; one on and one off is a
    // difference by itself.
    offToo.setStrokeOpacity(0.1f);
    EXPECT_FALSE(off.differs(&offToo));
    off.setFillEnabled(false);
    offToo.setFillEnabled(false);
    offToo.setFillOpacity(0.2f);
    EXPECT_FALSE(off.differs(&offToo));
}

// reset splits the record in two: kind, inversion, clip switch and clip box survive, while the
// fill settings, the stroke order and the warp density return to the constructor's values. The
// flags are cleared beforehand so that those seen afterwards are the work of reset.
TEST(ShapeImageParms, ResetKeepsKindInversionAndClip) {
    ShapeImageParms parms(ShapeWarp);
    parms.setInverted(true);
    parms.setClipEnabled(true);
    parms.setClipBox(1, 2, 0, 3, 4, 1);
    parms.setFillOpacity(0.3f);
    parms.setWarpDensity(10.0f);
    parms.setStrokeFirst(true);
    parms.setFillEnabled(false);
    clearFlags(parms);
    parms.reset();
    EXPECT_EQ(parms.kind(), ShapeWarp);
    EXPECT_TRUE(parms.inverted());
    EXPECT_TRUE(parms.clipEnabled());
    EXPECT_EQ(parms.clipBox(), ImageBox(1, 2, 0, 3, 4, 1));
    EXPECT_EQ(parms.fillOpacity(), 1.0f);
    EXPECT_EQ(parms.warpDensity(), 40.0f);
    EXPECT_FALSE(parms.strokeFirst());
    EXPECT_TRUE(parms.fillEnabled());
    EXPECT_TRUE(parms.changed());
    EXPECT_TRUE(parms.maskDirty());
}

TEST(ShapeImageParms, CloneCopiesEveryValueAndRendersAnew) {
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeMask));
    parms->setInverted(true);
    parms->setClipEnabled(true);
    parms->setClipBox(5, 6, 0, 7, 8, 1);
    parms->setStrokeSpacing(2.5f);
    parms->setStrokeFirst(true);
    parms->setShowWarpGrid(true);
    // The source's flags go down before cloning, so raised flags on the copy prove that clone sets
    // them instead of copying them. The final comparison also shows that differs does not look at
    // flags.
    clearFlags(*parms);
    Hold<ShapeImageParms> copy(parms->clone());
    EXPECT_EQ(copy->kind(), ShapeMask);
    EXPECT_TRUE(copy->inverted());
    EXPECT_TRUE(copy->clipEnabled());
    EXPECT_EQ(copy->clipBox(), ImageBox(5, 6, 0, 7, 8, 1));
    EXPECT_EQ(copy->strokeSpacing(), 2.5f);
    EXPECT_TRUE(copy->strokeFirst());
    EXPECT_TRUE(copy->showWarpGrid());
    EXPECT_TRUE(copy->changed());
    EXPECT_TRUE(copy->maskDirty());
    EXPECT_FALSE(copy->differs(parms.p));
}

TEST(ShapeImageParms, InvertingTwiceRestoresPixelsAndFillValue) {
    ilImageRef mask(new ilSmartImage(PixelValue(DataType::UChar, 1)));
    // Columns 130 to 133 and rows 5 to 7 lie inside the tile that starts at 128, 0, away from its
    // corners. The test can therefore also look at pixels of that tile that it did not write.
    const ImageBox box(130, 5, 0, 4, 3, 1);
    std::vector<uint8_t> pixels = {0, 1, 2, 3, 100, 128, 200, 254, 255, 255, 7, 9};
    ASSERT_EQ(mask->writeRegion(box.x, box.y, 0, box.nx, box.ny, 1, pixels.data(), box.x, box.y, 0,
                                box.nx, box.ny, 1, nullptr),
              0);
    ShapeImageParms parms(ShapeMask);
    // Not inverted, or not a fill: nothing changes.
    parms.applyMaskFinish(mask.get(), mask.get(), true);
    parms.setInverted(true);
    parms.applyMaskFinish(mask.get(), mask.get(), false);
    EXPECT_EQ(readMask(mask.get(), box), pixels);

    // The clip box covers columns -50 to -41 and rows -60 to -51, far from the data, so bounds
    // that reach it were widened by applyMaskFinish. The clip itself is still switched off, so the
    // switch is not needed for this.
    parms.setClipBox(-50, -60, 0, 10, 10, 1);
    parms.applyMaskFinish(mask.get(), mask.get(), true);
    std::vector<uint8_t> inverted = readMask(mask.get(), box);
    // Each byte v becomes 255 - v: 0 turns into 255, 100 into 155 and 254 into 1.
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(inverted[i], 255 - pixels[i]) << i;
    EXPECT_EQ(mask->fillValue.samples[0], 255);
    // The whole tile of the data turned: its other pixels are full now.
    EXPECT_EQ(readMask(mask.get(), ImageBox(128, 0, 0, 1, 1, 1))[0], 255);
    EXPECT_EQ(readMask(mask.get(), ImageBox(255, 127, 0, 1, 1, 1))[0], 255);
    // The data bounds take in the clip box.
    ImageBox bounds;
    asSmartImage(mask.get())->getBounds(&bounds);
    EXPECT_LE(bounds.x, -50);
    EXPECT_LE(bounds.y, -60);

    // 255 - (255 - v) is v again, so a second pass undoes the first for the data, the fill value
    // and the rest of the tile. A finished mask must therefore not be passed through here again
    // unless that is wanted.
    parms.applyMaskFinish(mask.get(), mask.get(), true);
    EXPECT_EQ(readMask(mask.get(), box), pixels);
    EXPECT_EQ(mask->fillValue.samples[0], 0);
    EXPECT_EQ(readMask(mask.get(), ImageBox(128, 0, 0, 1, 1, 1))[0], 0);
    parms.applyMaskFinish(nullptr, nullptr, true);
}
