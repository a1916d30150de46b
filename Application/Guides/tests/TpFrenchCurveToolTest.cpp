/*
 * Checks the French curve guide: its handles, its shapes, its pictures during a drag, and the
 * spline it gives to strokes. Pen input goes through GuidePen or straight to a handle, changes the
 * tool's scale, rotation, origin or shape, and is then read back from the tool and its overlays.
 * The outline is sampled as offsets from the tool's centre with y down, whereas strokes and the
 * guide spline use view pixels with y up. The last part swaps the geometry library's allocation
 * hooks to prove that the curve copies made for strokes are released.
 */
#include "Application/Guides/TpFrenchCurveTool.h"

#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveManipulator.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"

#include "GuideTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using guidetest::coveredPixels;
using guidetest::GuidePen;
using guidetest::GuideScope;
using guidetest::opacityOf;

namespace {

using CurveHandlePoint = IRulerManipulator::Point;

// The result is in window pixels with y down and changes with the origin, scale, rotation and
// shape, so the tests read it again after such a change.
CurveHandlePoint curveHandleAt(const TpFrenchCurveTool& tool, int index) {
    return tool.handleAt(index)->position();
}

// Null when the handle is not a TpFrenchCurveManipulator; the callers use the result without a
// check.
TpFrenchCurveManipulator* curveHandle(const TpFrenchCurveTool& tool, int index) {
    return dynamic_cast<TpFrenchCurveManipulator*>(tool.handleAt(index));
}

// A missing picture counts as zero covered pixels, so the comparisons need no null check of their
// own.
int32_t allCovered(ilImage* image) {
    return image ? coveredPixels(image, 0, 0, image->getWidth(), image->getHeight()) : 0;
}

// The distance of a view point (y down) from the outline, over a fine
// sampling.
double distanceFromOutline(TpFrenchCurveTool& tool, double x, double y) {
    std::vector<ICurveDefinition::CurvePoint> points;
    tool.definition().samplePoints(points, 0.0f, false);
    // With fewer than two samples this value is returned unchanged, and a test that expects a
    // small distance then fails.
    double best = 1e30;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double ax = points[i].x + tool.centre().x, ay = points[i].y + tool.centre().y;
        const double bx = points[i + 1].x + tool.centre().x, by = points[i + 1].y + tool.centre().y;
        const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        // t is the place along the segment where the point projects, and the next line keeps it
        // between the two ends. For a segment from (0, 0) to (10, 0) and the point (13, 4), t is
        // 1.3, becomes 1, and the distance is 5. A segment of zero length uses its start point.
        double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0.0;
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
    return best;
}

} // namespace

TEST(TpFrenchCurveTool, FirstShowCentresShapeTwoWithItsSixHandles) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    EXPECT_EQ(TpSnapTool::activeSnapTool(), &tool);
    EXPECT_EQ(tool.interpolationKind(), 2);
    // The index counts from zero, so the second shape is 1.
    EXPECT_EQ(tool.shapeIndex(), 1);
    EXPECT_EQ(tool.scale(), 12.0f);
    EXPECT_EQ(tool.rotation(), 0.0f);
    EXPECT_EQ(tool.centre().x, 500);
    EXPECT_EQ(tool.centre().y, 400);
    struct Expected {
        int index, x, y;
    };
    // Rotate and scale lie 442 to either side of the origin, and flip and close 223 below and
    // above it. Switch is another 40 below flip.
    for (const Expected& e : {Expected{TpFrenchCurveTool::kMove, 500, 400},
                              Expected{TpFrenchCurveTool::kRotate, 942, 400},
                              Expected{TpFrenchCurveTool::kScale, 58, 400},
                              Expected{TpFrenchCurveTool::kFlip, 500, 623},
                              Expected{TpFrenchCurveTool::kSwitch, 500, 663},
                              Expected{TpFrenchCurveTool::kClose, 500, 177}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(curveHandleAt(tool, e.index).x, e.x);
        EXPECT_EQ(curveHandleAt(tool, e.index).y, e.y);
    }
    // The picture of shape 2 at scale 12, centred on the origin.
    ASSERT_NE(tool.shownImage(), nullptr);
    EXPECT_LE(tool.shownImage()->getWidth(), 899);
    EXPECT_LE(tool.shownImage()->getHeight(), 462);
    EXPECT_FLOAT_EQ(opacityOf(scope, tool.shownImage()), 1.0f);
    // A far stroke sample (y up) lands on the outline.
    float x = 900.0f, y = 50.0f;
    tool.snapPoint(x, y);
    // snapPoint() works with y up and the helper with y down, hence 800 - y.
    EXPECT_LT(distanceFromOutline(tool, x, 800.0f - y), 0.5);
    // Snapping a point that is already on the outline must leave it there; otherwise repeated
    // snapping would creep along the curve.
    float again = x, againY = y;
    tool.snapPoint(again, againY);
    EXPECT_NEAR(again, x, 1e-3);
    EXPECT_NEAR(againY, y, 1e-3);
    EXPECT_TRUE(tool.deactivate());
    EXPECT_EQ(scope.overlayCount(), 0u);
    EXPECT_EQ(TpSnapTool::activeSnapTool(), nullptr);
}

TEST(TpFrenchCurveTool, TheSwitchHandleCyclesTheShapesWhenLetGoOnIt) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    auto* switcher =
        dynamic_cast<TpFrenchCurveSwitchManipulator*>(tool.handleAt(TpFrenchCurveTool::kSwitch));
    // The switch handle is of its own class, and the test reads its picture name through that
    // type, so a failed cast has to end the test here.
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(std::u16string(switcher->normalImageName().asWChar()), u"French_Curve_Handle1.png");
    struct Step {
        int shape;
        const char16_t* picture;
    };
    // The shapes run 1, 2, 0 and back to 1. The number in the picture's name is not the shape
    // index plus one for every shape: index 0 shows Handle2 and index 1 shows Handle1.
    for (const Step& s :
         {Step{2, u"French_Curve_Handle3.png"}, Step{0, u"French_Curve_Handle2.png"},
          Step{1, u"French_Curve_Handle1.png"}}) {
        SCOPED_TRACE(s.shape);
        // Read again for each step, since the handle's place may differ between shapes.
        const CurveHandlePoint at = curveHandleAt(tool, TpFrenchCurveTool::kSwitch);
        EXPECT_TRUE(pen.down(float(at.x), float(at.y)));
        pen.up(float(at.x), float(at.y));
        EXPECT_EQ(tool.shapeIndex(), s.shape);
        EXPECT_EQ(std::u16string(switcher->normalImageName().asWChar()), s.picture);
    }
    // Slid off before the pen lifts: nothing.
    const CurveHandlePoint at = curveHandleAt(tool, TpFrenchCurveTool::kSwitch);
    EXPECT_TRUE(pen.down(float(at.x), float(at.y)));
    pen.up(float(at.x) + 100.0f, float(at.y));
    EXPECT_EQ(tool.shapeIndex(), 1);
}

TEST(TpFrenchCurveTool, RotateDragsTurnTowardThePenAndRenderFastUntilThePenLifts) {
    struct Case {
        const char* name;
        float toX, toY;
        float rotation;
    };
    // Rotation is in radians and grows clockwise on screen: straight below is a quarter turn,
    // 1.5707964, and straight above three quarters, 4.712389.
    for (const Case& c :
         {Case{"below", 500, 700, 1.5707964f}, Case{"above", 500, 100, 4.712389f}}) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpFrenchCurveTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        GuidePen pen{scope, tool};
        // Counted before the press as the measure for the two later pictures. Only rough fractions
        // are compared, because a turned picture does not cover exactly the same number of pixels.
        const int32_t full = allCovered(tool.curveImage());
        const CurveHandlePoint at = curveHandleAt(tool, TpFrenchCurveTool::kRotate);
        EXPECT_TRUE(pen.down(float(at.x), float(at.y)));
        // The handle's drag() is called directly, so the fast picture can be examined before the
        // pen lifts.
        tool.handleAt(TpFrenchCurveTool::kRotate)->drag(scope.penAtTop(c.toX, c.toY));
        EXPECT_FLOAT_EQ(tool.rotation(), c.rotation);
        EXPECT_LT(allCovered(tool.curveImage()), full / 4) << "the fast picture while turning";
        pen.up(c.toX, c.toY);
        EXPECT_GT(allCovered(tool.curveImage()), full / 2) << "the full picture at pen up";
        EXPECT_EQ(tool.shownImage(), tool.curveImage());
    }
}

TEST(TpFrenchCurveTool, DoubleTapsResetScaleAndRotationAndTheScaleFollowsThePen) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    // Grabbed 442 left of the origin, dragged to 663: scale 18.
    EXPECT_TRUE(pen.down(58, 400));
    // The scale is multiplied by the pen's distance over the grab distance: 663 / 442 = 1.5, and
    // 12 * 1.5 = 18.
    tool.handleAt(TpFrenchCurveTool::kScale)->drag(scope.penAtTop(500 - 663, 400));
    pen.up(500 - 663, 400);
    EXPECT_NEAR(tool.scale(), 18.0f, 0.01f);
    ASSERT_TRUE(tool.rotation() == 0.0f);
    // Turns the guide without a drag, so that the double tap on the rotate handle has something to
    // reset.
    tool.rotateTo(1.0f);
    for (int index : {TpFrenchCurveTool::kScale, TpFrenchCurveTool::kRotate}) {
        SCOPED_TRACE(index);
        pen.ownClock = false;
        // The pause keeps the first tap from pairing with the previous pen up. The taps that
        // follow are 0.2 seconds apart and form the pair.
        guidetest::advanceClock(1.0);
        // The handles have moved with the turn, and again after the scale reset, so each place is
        // looked up just before it is used.
        const CurveHandlePoint at = curveHandleAt(tool, index);
        EXPECT_TRUE(pen.down(float(at.x), float(at.y)));
        pen.up(float(at.x), float(at.y));
        guidetest::advanceClock(0.2);
        EXPECT_TRUE(pen.down(float(at.x), float(at.y)));
        pen.up(float(at.x), float(at.y));
    }
    EXPECT_EQ(tool.scale(), 12.0f);
    EXPECT_EQ(tool.rotation(), 0.0f);
    // A grab on the origin itself scales nothing.
    IRulerManipulator* scale = tool.handleAt(TpFrenchCurveTool::kScale);
    // The grab distance is zero here, so there is nothing to divide by and the scale must stay 12.
    scale->beginDrag(scope.penAtTop(500, 400));
    scale->drag(scope.penAtTop(700, 400));
    scale->endDrag(scope.penAtTop(700, 400));
    EXPECT_EQ(tool.scale(), 12.0f);
}

TEST(TpFrenchCurveTool, MovingClampsTheOriginAndTheFlipPictureTurnsInStepsOfTwoDegrees) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    ilImage* full = tool.shownImage();
    EXPECT_TRUE(pen.down(500, 400));
    tool.handleAt(TpFrenchCurveTool::kMove)->drag(scope.penAtTop(-500, 2000));
    EXPECT_NE(tool.shownImage(), full) << "the outline only while moving";
    // The origin stops 69 pixels from the edges: x goes up from -500 to 69, and y comes down from
    // 2000 to 800 - 69 = 731.
    EXPECT_EQ(tool.centre().x, 69);
    EXPECT_EQ(tool.centre().y, 731);
    pen.up(-500, 2000);
    EXPECT_EQ(tool.shownImage(), tool.curveImage());

    TpFrenchCurveManipulator* flip = curveHandle(tool, TpFrenchCurveTool::kFlip);
    ilImage* plain = flip->shownImage();
    // 1.5 degrees is less than one step, so the picture is kept; 2.5 is more than one, so another
    // is shown. angle() returns the value that was set and not the step it was painted at.
    flip->setAngle(1.5f);
    EXPECT_EQ(flip->shownImage(), plain);
    flip->setAngle(2.5f);
    EXPECT_NE(flip->shownImage(), plain);
    EXPECT_EQ(flip->angle(), 2.5f);

    // Hidden and shown again in a smaller window, the origin stays.
    EXPECT_TRUE(tool.deactivate());
    // The new window is 500 high, so y = 731 lies outside it. Showing the guide again neither
    // centres it nor clamps the origin.
    scope.controller.setViewSize(600, 500);
    ASSERT_TRUE(tool.activate());
    EXPECT_EQ(tool.centre().x, 69);
    EXPECT_EQ(tool.centre().y, 731);
}

TEST(TpFrenchCurveTool, APressAwayFromTheHandlesShowsTheOutlineDimmed) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    ilImage* full = tool.shownImage();
    // No handle lies at (100, 100), so the press is not taken and may begin a stroke.
    EXPECT_FALSE(pen.down(100, 100));
    ilImage* outline = tool.shownImage();
    EXPECT_NE(outline, full);
    EXPECT_FLOAT_EQ(opacityOf(scope, outline), 0.3f);
    // A bound on covered pixels tells the thin outline from the filled picture without fixing the
    // exact drawing.
    EXPECT_LT(allCovered(outline), allCovered(full) / 4);
    for (int i = 0; i < TpFrenchCurveTool::kHandles; ++i)
        EXPECT_FLOAT_EQ(opacityOf(scope, curveHandle(tool, i)->shownImage()), 0.0f);
    pen.up(100, 100);
    // The very same image object has to return, so the full picture is kept during the stroke and
    // not painted anew.
    EXPECT_EQ(tool.shownImage(), full);
    EXPECT_FLOAT_EQ(opacityOf(scope, full), 1.0f);
}

namespace {

/// The geometry library's live allocations while installed: every block
/// handed out and not yet given back.
struct GeometryAllocations {
    // The previous hooks are saved before they are replaced, and the count starts from zero with
    // each instance.
    GeometryAllocations() {
        ag_get_alloc_hooks(&previousAlloc, &previousFree);
        live = 0;
        // The hooks are plain function pointers, so the lambdas cannot capture anything, and the
        // counter has to be static.
        ag_set_alloc_hooks(
            [](size_t bytes) -> void* {
                // A request for zero bytes still gets one byte, so that a null result means
                // failure and nothing else. A failed request is not counted.
                void* p = std::calloc(1, bytes == 0 ? 1 : bytes);
                if (p)
                    ++live;
                return p;
            },
            [](void** p, size_t) {
                // The hook receives the address of the caller's pointer and clears it after
                // freeing, so a second call with the same variable does nothing and the count
                // drops once per block.
                if (p && *p) {
                    std::free(*p);
                    *p = nullptr;
                    --live;
                }
            });
    }
    ~GeometryAllocations() { ag_set_alloc_hooks(previousAlloc, previousFree); }
    // A copy would put the previous hooks back a second time when it is destroyed.
    GeometryAllocations(const GeometryAllocations&) = delete;
    GeometryAllocations& operator=(const GeometryAllocations&) = delete;

    // Shared by all instances, so two must not be in use at once.
    static inline long live = 0;
    AG_ALLOC_HOOK previousAlloc = nullptr;
    AG_FREE_HOOK previousFree = nullptr;
};

} // namespace

TEST(TpFrenchCurveTool, TheGuideCurveIsAFreshCopyInTheStrokeFrame) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    AG_SPLINE* outline = tool.definition().spline();
    AG_SPLINE* curve = tool.guideCurve();
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve, outline);
    // The loop below walks both node lists in step for n + m nodes, so unequal sizes have to end
    // the test before it would run past the shorter list.
    ASSERT_EQ(curve->n, outline->n);
    ASSERT_EQ(curve->m, outline->m);
    // Offsets from the centre (500, 400), y down, become view pixels with y
    // up in an 800-pixel-high window.
    AG_CNODE* a = outline->node0;
    AG_CNODE* b = curve->node0;
    for (int i = 0; i < outline->n + outline->m; ++i, a = a->next, b = b->next) {
        SCOPED_TRACE(i);
        // A node at offset (10, 20) becomes (510, 380): x gains the centre's 500, and y is 800 -
        // (400 + 20). An upward y reverses the sign of the offset.
        EXPECT_NEAR(b->Pw[0], 500.0 + a->Pw[0], 1e-9);
        EXPECT_NEAR(b->Pw[1], 400.0 - a->Pw[1], 1e-9);
    }
    // The copy is the caller's: changing it leaves the guide alone.
    const double before = outline->node0->Pw[0];
    curve->node0->Pw[0] += 50;
    EXPECT_EQ(outline->node0->Pw[0], before);
    // The copy is released while the tool is still active, as the caller has to do for each curve
    // it asks for.
    ag_free(&curve);
    EXPECT_TRUE(tool.deactivate());
}

TEST(TpFrenchCurveTool, StrokesFollowTheOutlineAndGiveEveryCurveBack) {
    GuideScope scope(1000, 800);
    TpFrenchCurveTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    PaintManager& m = scope.manager;
    ilImage* image = m.getCurrentLayerImage(PaintManager::kCurrent);
    ASSERT_NE(image, nullptr);
    PaintParams paint = *m.getPaintParams();
    paint.color = ktColor(0, 0, 0, 1);
    // Equal minimum and maximum give a brush of radius 2 and full opacity along the whole stroke,
    // which lets the distance check use a fixed bound.
    paint.radiusMin = paint.radiusMax = 2;
    paint.opacityMin = paint.opacityMax = 1;
    m.setPaintParams(paint, true);

    // The outline in layer pixels, finely sampled.
    std::vector<ICurveDefinition::CurvePoint> samples;
    tool.definition().samplePoints(samples, 0.0f, false);
    std::vector<std::array<float, 2>> outline;
    for (const ICurveDefinition::CurvePoint& p : samples) {
        float x = float(tool.centre().x) + p.x, y = 800.0f - (float(tool.centre().y) + p.y);
        // The conversion writes over x and y. After it the outline is in the frame of the pixels
        // read back from the layer.
        m.viewToLayer(&x, &y, PaintManager::kCurrent, PaintManager::kCurrent);
        outline.push_back({x, y});
    }
    // The same projection onto segments as in distanceFromOutline(), but over samples already
    // converted to layer pixels.
    auto distanceToOutline = [&](float x, float y) {
        double best = 1e30;
        for (size_t i = 0; i + 1 < outline.size(); ++i) {
            const double ax = outline[i][0], ay = outline[i][1];
            const double dx = outline[i + 1][0] - ax, dy = outline[i + 1][1] - ay;
            const double l2 = dx * dx + dy * dy;
            double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0.0;
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
        }
        return best;
    };
    auto stroke = [&](int32_t kind) {
        StrokeSettings settings = *m.getStrokeSettings();
        settings.interpolation = kind;
        // Every stroke gets a fresh copy and nothing here frees it, so ownership passes on with
        // the settings. The live count shows whether it is given back, including when the stroke
        // is refused.
        settings.guideCurve = tool.guideCurve();
        m.setStrokeSettings(settings);
        m.beginStroke();
        // The pen runs well outside the outline (y up).
        for (int i = 0; i <= 20; ++i)
            m.addStrokePoint(300.0f + 20.0f * float(i), 700.0f, 2, 1, 1, 0);
        m.endStroke();
        // Holds for refused strokes too: endStroke() must leave no stroke open, or the next case
        // would begin in the wrong state.
        EXPECT_FALSE(m.isStrokeActive());
    };

    Layer* layer = m.getStack(PaintManager::kCurrent)->currentLayer;
    ASSERT_NE(layer, nullptr);
    // Installed after the tool is set up, so the count concentrates on what the strokes allocate.
    GeometryAllocations allocations;
    // The library keeps a few work tables from its first walk along a
    // curve; what must not grow is what each stroke leaves behind.
    stroke(2);
    // The reference for every case below. Comparing with zero would wrongly count the work tables
    // as lost curves.
    const long settled = GeometryAllocations::live;
    const struct {
        const char* name;
        bool visible, locked;
        int32_t kind;
        // Decides whether the pixels are examined. Where it is false, only the stroke's end and
        // the allocation count are checked, so the kind 3 row says nothing about where its paint
        // lies.
        bool paints;
    } cases[] = {{"refused on a hidden layer", false, false, 2, false},
                 {"refused on a locked layer", true, true, 2, false},
                 {"laid along the guide", true, false, 2, true},
                 {"smoothed beside the guide", true, false, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->visible = c.visible;
        layer->locked = c.locked;
        stroke(c.kind);
        EXPECT_EQ(GeometryAllocations::live, settled) << "every curve handed out is given back";
        if (!c.paints)
            continue;
        image = m.getCurrentLayerImage(PaintManager::kCurrent);
        const int32_t w = std::min(image->getWidth(), 1000), h = std::min(image->getHeight(), 800);
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
        image->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
        int painted = 0;
        double furthest = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] != 0) {
                    ++painted;
                    // The half pixel moves the measured point from the pixel's corner to its
                    // middle.
                    furthest =
                        std::max(furthest, distanceToOutline(float(x) + 0.5f, float(y) + 0.5f));
                }
        // Without this, an empty layer would pass the next check, because furthest would still be
        // 0.
        EXPECT_GT(painted, 100);
        // The bound comes to 3.71 pixels: the brush radius of 2 plus tolerance. The pen itself ran
        // far outside the outline, so unsnapped paint would exceed it.
        EXPECT_LE(furthest, 2.0 + 1.0 + 0.71) << "within the brush radius of the outline";
    }
    layer->visible = true;
    layer->locked = false;
    EXPECT_TRUE(tool.deactivate());
}
