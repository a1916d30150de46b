/*
 * Drives an ellipse guide with a simulated pen and checks the geometry, handle places, overlay
 * pictures and readout that result. Apart from the readout test, which calls static functions, the
 * tests open a 1000 by 800 scope, activate a tool on it and press, drag and lift on handles found
 * by index. A drag changes the tool's definition, and the pen up makes that result the base for
 * the next drag. Handle places, pen points and the centre count y downward, while overlay places
 * and stroke samples count it upward, so expected values often contain 800 minus y.
 */
#include "Application/Guides/TpEllipseTool.h"

#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/TpEllipseHandles.h"

#include "GuideTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using guidetest::GuidePen;
using guidetest::GuideScope;

namespace {

using EllipseHandlePoint = IRulerManipulator::Point;

// These values are passed to handleAt(), so their order has to match the order in which the tool
// keeps its handles. The first test pins this by checking the place of every index.
enum { kEllipseMove, kEllipseRotate, kEllipseScale, kEllipseProportion, kEllipseClose };

// Gives null when the handle at that index is of another class. The callers dereference the result
// directly, so it is meant for indices known to hold a TpGuideManipulator.
TpGuideManipulator* ellipseHandle(const TpEllipseTool& tool, int index) {
    return dynamic_cast<TpGuideManipulator*>(tool.handleAt(index));
}

// The place is the handle's centre in window pixels with y down, the same frame the pen uses, so
// it can be passed straight to a press.
EllipseHandlePoint handlePlace(const TpEllipseTool& tool, int index) {
    return tool.handleAt(index)->position();
}

// Presses a handle at its centre, drags to the point and lifts there.
void dragEllipseHandle(GuidePen& pen, const TpEllipseTool& tool, int index, float x, float y) {
    // Copied before the press, because the handle moves with the ellipse during the drag.
    const EllipseHandlePoint from = handlePlace(tool, index);
    // An EXPECT inside a helper records the failure but does not stop the test, so a missed handle
    // also shows up later as unchanged geometry.
    EXPECT_TRUE(pen.down(float(from.x), float(from.y)));
    (void)pen.drag(x, y);
    pen.up(x, y);
}

// The text is copied into a string within the same expression, so it stays usable even if
// readoutText() returns a temporary.
std::u16string ellipseReadout(const TpEllipseTool& tool) {
    return std::u16string(tool.readoutText().asWChar());
}

} // namespace

TEST(TpEllipseTool, FirstShowInA1000By800ViewCentresTheEllipseWithItsHandlesAndReadout) {
    // The scope is declared before the tool so that it is destroyed after it; the tool is built on
    // scope.tools.
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    EXPECT_EQ(TpSnapTool::activeSnapTool(), &tool);
    EXPECT_EQ(tool.interpolationKind(), 2);
    // The ellipse hands out no spline. Strokes follow it through snapPoint(), which the end of
    // this test exercises.
    EXPECT_EQ(tool.guideCurve(), nullptr);
    const TpEllipseDefinition& d = *tool.definition();
    EXPECT_EQ(d.centre().x, 500.0f);
    EXPECT_EQ(d.centre().y, 400.0f);
    EXPECT_EQ(d.semiAxisA(), 300.0f);
    EXPECT_EQ(d.semiAxisB(), 100.0f);
    EXPECT_EQ(d.baseSemiAxisX(), 300.0f);
    // The base keeps its y semi-axis with a negative sign although semiAxisB() is positive. Code
    // that compares the two has to negate one of them.
    EXPECT_EQ(d.baseSemiAxisY(), -100.0f);
    struct Expected {
        int index, x, y;
    };
    // The four outer handles sit 42 pixels beyond the ends of the axes: 500 + 300 + 42 = 842 and
    // 500 - 342 = 158 across, 400 + 100 + 42 = 542 and 400 - 142 = 258 down.
    for (const Expected& e :
         {Expected{kEllipseRotate, 842, 400}, Expected{kEllipseScale, 158, 400},
          Expected{kEllipseProportion, 500, 542}, Expected{kEllipseClose, 500, 258},
          Expected{kEllipseMove, 500, 400}}) {
        SCOPED_TRACE(testing::Message() << "handle " << e.index);
        EXPECT_EQ(handlePlace(tool, e.index).x, e.x);
        EXPECT_EQ(handlePlace(tool, e.index).y, e.y);
        EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, ellipseHandle(tool, e.index)->shownImage()),
                        1.0f);
    }
    // The numbers are padded to fixed widths: five characters for each coordinate, four for the
    // degree and three for the rotation. The spaces in the expected string are therefore part of
    // the check.
    EXPECT_EQ(ellipseReadout(tool),
              u"x, y = (  500,   400) Ellipse =   20\u00b0 Rotation =   0\u00b0");
    // The picture, 720 x 240, is centred on the ellipse (y up: its lower
    // edge 280 above the window's bottom).
    ASSERT_NE(tool.shownImage(), nullptr);
    // The picture is 1.2 times the full axes, 600 * 1.2 = 720 by 200 * 1.2 = 240, which leaves a
    // margin of 60 pixels at the sides and 20 above and below.
    EXPECT_EQ(tool.shownImage()->getWidth(), 720);
    EXPECT_EQ(tool.shownImage()->getHeight(), 240);
    int32_t x = 0, y = 0;
    float opacity = 0.0f;
    ASSERT_TRUE(scope.overlayOf(tool.shownImage(), x, y, opacity));
    // Half the picture's width left of the centre: 500 - 360 = 140. In the overlay's upward y the
    // centre is at 800 - 400 = 400, and 400 - 120 = 280.
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 280);
    // A stroke sample (y up) lands on the ellipse along its ray from the
    // centre: straight above the centre on the top vertex.
    float px = 500.0f, py = 700.0f;
    // snapPoint() overwrites its arguments, so the sample has to be set again before the second
    // call.
    tool.snapPoint(px, py);
    EXPECT_NEAR(px, 500.0f, 1e-3);
    EXPECT_NEAR(py, 500.0f, 1e-3);
    px = 1000.0f, py = 400.0f;
    tool.snapPoint(px, py);
    EXPECT_NEAR(px, 800.0f, 1e-3);
    EXPECT_NEAR(py, 400.0f, 1e-3);
    EXPECT_TRUE(tool.deactivate());
    EXPECT_EQ(TpSnapTool::activeSnapTool(), nullptr);
    // Deactivating must take down the ellipse, its handles and the label together; a single
    // overlay left behind fails here.
    EXPECT_EQ(scope.overlayCount(), 0u);
}

TEST(TpEllipseTool, TheReadoutNamesTheDegreeAndTheRotationAsShown) {
    struct Degree {
        int a, b;
        bool right;
        int degree;
    };
    // The degree depends on the ratio of the shorter to the longer axis, so 300 x 100 and 100 x
    // 300 both give 20, and a circle gives 90. The flag flips the sign. The 0 x 0 row covers the
    // case where there is no longer axis to divide by.
    for (const Degree& c :
         {Degree{300, 100, false, 20}, Degree{300, 100, true, -20}, Degree{100, 300, false, 20},
          Degree{200, 200, false, 90}, Degree{300, 0, false, 0}, Degree{0, 0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(TpEllipseTool::degreeOf(c.a, c.b, c.right), c.degree);
    }
    struct Rotation {
        float rotation, shown;
    };
    // The shown angle is the negated rotation brought into the range from 0 up to 360: -90 shows
    // as 90, and 30 becomes -30, then 330.
    for (const Rotation& c : {Rotation{0.0f, 0.0f}, Rotation{-90.0f, 90.0f},
                              Rotation{-270.0f, 270.0f}, Rotation{30.0f, 330.0f}}) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(TpEllipseTool::displayedRotation(c.rotation), c.shown);
    }
    // A negative x and a five-digit y fill their columns without shifting the text after them, and
    // the minus sign of -20 uses up one of the degree's four places.
    EXPECT_EQ(std::u16string(TpEllipseTool::readoutFor(-12, 34567, -20, 270.0f).asWChar()),
              u"x, y = (  -12, 34567) Ellipse =  -20\u00b0 Rotation = 270\u00b0");
}

TEST(TpEllipseTool, TheRotateHandleTurnsTheEllipseTowardThePenAndShowsTheMinorAxis) {
    struct Case {
        const char* name;
        float toX, toY; // y down
        float rotation;
        const char16_t* shown;
    };
    // The rotation is minus the clockwise screen angle from the centre to the pen. For (300, 600)
    // the pen is 200 left and 200 below, an angle of 135, so the rotation is -135. Straight above
    // gives -270 rather than 90.
    const Case cases[] = {
        {"straight below", 500, 600, -90.0f, u" 90"},
        {"straight above", 500, 200, -270.0f, u"270"},
        {"to the right", 900, 400, 0.0f, u"  0"},
        {"down and left", 300, 600, -135.0f, u"135"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpEllipseTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        GuidePen pen{scope, tool};
        // The handle is pressed by hand here instead of through dragEllipseHandle(), because the
        // checks that follow need the pen still down.
        const EllipseHandlePoint from = handlePlace(tool, kEllipseRotate);
        EXPECT_TRUE(pen.down(float(from.x), float(from.y)));
        // While the rotate handle is held the other shaping handles hide and
        // the minor axis shows.
        ASSERT_NE(tool.axisImage(), nullptr);
        EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, tool.axisImage()), 1.0f);
        for (int i : {kEllipseScale, kEllipseProportion, kEllipseClose})
            EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, ellipseHandle(tool, i)->shownImage()),
                            0.0f);
        // axisImage() is null after the pen up, so the pointer is kept to ask the scope about that
        // overlay afterwards.
        ilImage* axis = tool.axisImage();
        (void)pen.drag(c.toX, c.toY);
        pen.up(c.toX, c.toY);
        EXPECT_NEAR(tool.rotation(), c.rotation, 1e-3);
        const std::u16string text = ellipseReadout(tool);
        EXPECT_NE(text.find(std::u16string(u"Rotation = ") + c.shown + u"\u00b0"),
                  std::u16string::npos)
            << std::string(text.begin(), text.end());
        EXPECT_EQ(tool.axisImage(), nullptr);
        // An opacity of -1 is the answer for a picture that has no overlay, which differs from 0,
        // an overlay that is present but hidden.
        EXPECT_EQ(guidetest::opacityOf(scope, axis), -1.0f);
        for (int i : {kEllipseScale, kEllipseProportion, kEllipseClose})
            EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, ellipseHandle(tool, i)->shownImage()),
                            1.0f);
        EXPECT_FALSE(tool.isManipulating());
    }
}

TEST(TpEllipseTool, TheMinorAxisLineRunsAcrossTheTurnedEllipse) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    // Turned a quarter (major axis upright), the minor axis runs across the
    // window through the centre: its row holds the line, rows 100 pixels
    // off do not.
    dragEllipseHandle(pen, tool, kEllipseRotate, 500, 600);
    const EllipseHandlePoint grip = handlePlace(tool, kEllipseRotate);
    // The axis picture exists only while the rotate handle is held, so the handle is grabbed
    // again. It now lies straight below the centre, and moving 0.7 further down stays on the same
    // ray and keeps the quarter turn.
    EXPECT_TRUE(pen.down(float(grip.x), float(grip.y)));
    (void)pen.drag(float(grip.x), float(grip.y) + 0.7f);
    ilImage* axis = tool.axisImage();
    ASSERT_NE(axis, nullptr);
    // The region is given as x, y, width and height. More than 200 covered pixels in the left 300
    // columns rules out a short stub near the centre, while a broken or thin line is still
    // accepted.
    EXPECT_GT(guidetest::coveredPixels(axis, 0, 395, 300, 10), 200);
    EXPECT_EQ(guidetest::coveredPixels(axis, 0, 250, 1000, 100), 0);
    EXPECT_EQ(guidetest::coveredPixels(axis, 0, 450, 1000, 100), 0);
    pen.up(float(grip.x), float(grip.y));
}

TEST(TpEllipseTool, ScaleAndProportionFollowThePenDistanceFromTheLastPenUp) {
    struct Case {
        const char* name;
        int index;
        float toX, toY;
        float a, b;
    };
    // The factor is the pen's distance from the centre over its distance at the grab: 684 / 342 =
    // 2 gives 600 x 200, and 171 / 342 = 0.5 gives 150 x 50. Proportion grabs at 142, so 284
    // doubles b alone. A step past the limits is dropped entirely rather than clamped, which
    // leaves 300 x 100.
    const Case cases[] = {
        // The scale handle grabbed 342 left of the centre.
        {"scale to twice the distance", kEllipseScale, 500 - 684, 400, 600, 200},
        {"scale to half", kEllipseScale, 500 - 171, 400, 150, 50},
        {"proportion to twice", kEllipseProportion, 500, 400 + 284, 300, 200},
        {"scale past the image limits", kEllipseScale, -1.0e6f, 400, 300, 100},
        {"proportion past the limits", kEllipseProportion, 500, 1.0e6f, 300, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpEllipseTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        GuidePen pen{scope, tool};
        const EllipseHandlePoint from = handlePlace(tool, c.index);
        EXPECT_TRUE(pen.down(float(from.x), float(from.y)));
        (void)pen.drag(c.toX, c.toY);
        pen.up(c.toX, c.toY);
        // Bound by reference, so the checks after the second drag below read the new state through
        // the same name.
        const TpEllipseDefinition& d = *tool.definition();
        EXPECT_NEAR(d.semiAxisA(), c.a, 1e-3);
        EXPECT_NEAR(d.semiAxisB(), c.b, 1e-3);
        EXPECT_EQ(d.centre().x, 500.0f);
        EXPECT_EQ(d.centre().y, 400.0f);
        // The base is the ellipse of the pen up: a drag from the handle's
        // new place back to it changes nothing.
        EXPECT_EQ(d.baseSemiAxisX(), c.a);
        // Compared exactly, with the base's negative y sign.
        EXPECT_EQ(d.baseSemiAxisY(), -c.b);
        // The handle has moved with the new size, so its place is read again. Pressing the old
        // place could miss it.
        const EllipseHandlePoint now = handlePlace(tool, c.index);
        EXPECT_TRUE(pen.down(float(now.x), float(now.y)));
        (void)pen.drag(float(now.x) + 0.6f, float(now.y));
        (void)pen.drag(float(now.x), float(now.y));
        pen.up(float(now.x), float(now.y));
        EXPECT_NEAR(d.semiAxisA(), c.a, 0.01);
        EXPECT_NEAR(d.semiAxisB(), c.b, 0.01);
    }
}

TEST(TpEllipseTool, ADragBackToTheGrabPointRestoresTheEllipseOfTheDragsStart) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    IRulerManipulator* scale = tool.handleAt(kEllipseScale);
    EXPECT_TRUE(pen.down(158, 400));
    // Both drags belong to one press and are measured from the grab at 342. The first gives 684 /
    // 342 = 2 and a = 600, the second 342 / 342 = 1 and a = 300. Applying the second factor to the
    // current ellipse instead of the base would leave 600.
    scale->drag(scope.penAtTop(500 - 684, 400));
    EXPECT_NEAR(tool.definition()->semiAxisA(), 600.0f, 1e-3);
    scale->drag(scope.penAtTop(158, 400));
    pen.up(158, 400);
    EXPECT_NEAR(tool.definition()->semiAxisA(), 300.0f, 1e-3);
    EXPECT_NEAR(tool.definition()->semiAxisB(), 100.0f, 1e-3);
}

TEST(TpEllipseTool, AGrabOnTheCentreGivesNoScaleStep) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    for (int index : {kEllipseScale, kEllipseProportion}) {
        SCOPED_TRACE(index);
        IRulerManipulator* h = tool.handleAt(index);
        // The handle is called directly because a pen press at the centre would land on the move
        // handle. The grab distance is zero, so no factor can be formed and the ellipse has to
        // stay 300 x 100.
        h->beginDrag(scope.penAtTop(500, 400));
        h->drag(scope.penAtTop(700, 400));
        h->endDrag(scope.penAtTop(700, 400));
        EXPECT_EQ(tool.definition()->semiAxisA(), 300.0f);
        EXPECT_EQ(tool.definition()->semiAxisB(), 100.0f);
    }
}

TEST(TpEllipseTool, DoubleTapsMakeCirclesCentreAndStraighten) {
    struct Case {
        const char* name;
        int index;
        float a, b, rotation;
        float cx, cy;
    };
    const Case cases[] = {
        {"scale: circle of radius a", kEllipseScale, 300, 300, -90, 500, 400},
        {"proportion: circle of radius b", kEllipseProportion, 100, 100, -90, 500, 400},
        {"rotate: rotation 0", kEllipseRotate, 300, 100, 0, 500, 400},
        {"move: back to the middle", kEllipseMove, 300, 100, -90, 500, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpEllipseTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        GuidePen pen{scope, tool};
        // The ellipse is turned to -90 and moved away first, so that a reset to rotation 0 or to
        // the middle is a visible change.
        dragEllipseHandle(pen, tool, kEllipseRotate, 500, 600);
        dragEllipseHandle(pen, tool, kEllipseMove, 300, 300);
        pen.ownClock = false;
        // A full second separates the first tap from the pen up of the drag before it, so those
        // two cannot pair. The 0.2 second gap further down is short enough to count as a double
        // tap.
        guidetest::advanceClock(1.0);
        const EllipseHandlePoint h = handlePlace(tool, c.index);
        EXPECT_TRUE(pen.down(float(h.x), float(h.y)));
        pen.up(float(h.x), float(h.y));
        guidetest::advanceClock(0.2);
        EXPECT_TRUE(pen.down(float(h.x), float(h.y)));
        pen.up(float(h.x), float(h.y));
        const TpEllipseDefinition& d = *tool.definition();
        EXPECT_NEAR(d.semiAxisA(), c.a, 1e-3);
        EXPECT_NEAR(d.semiAxisB(), c.b, 1e-3);
        EXPECT_NEAR(d.rotation(), c.rotation, 1e-3);
        // The other double taps leave the ellipse where it was dragged, so the table's centre
        // applies to the move handle alone.
        if (c.index == kEllipseMove) {
            EXPECT_EQ(d.centre().x, c.cx);
            EXPECT_EQ(d.centre().y, c.cy);
        }
    }
}

TEST(TpEllipseTool, MovingShowsTheLineOnlyPictureAndCarriesItWithoutRepainting) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    ilImage* full = tool.shownImage();
    EXPECT_TRUE(pen.down(500, 400));
    IRulerManipulator* move = tool.handleAt(kEllipseMove);
    move->drag(scope.penAtTop(450, 300));
    ilImage* moving = tool.shownImage();
    EXPECT_NE(moving, full);
    int32_t x = 0, y = 0;
    float opacity = 0.0f;
    ASSERT_TRUE(scope.overlayOf(moving, x, y, opacity));
    // The line-only picture has the size of the full one: 450 - 360 = 90, and 800 - 300 - 120 =
    // 380 from the bottom.
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 380);
    EXPECT_EQ(tool.definition()->centre().x, 450.0f);
    EXPECT_EQ(tool.definition()->centre().y, 300.0f);
    // The pen is kept its size and half again plus 6 pixels inside the
    // window's edge.
    move->drag(scope.penAtTop(-100, 2000));
    // With the 42-pixel handle the margin is 42 + 21 + 6 = 69, so x stops at 69 and y at 800 - 69
    // = 731.
    EXPECT_EQ(tool.definition()->centre().x, 69.0f);
    EXPECT_EQ(tool.definition()->centre().y, 731.0f);
    pen.up(-100, 2000);
    // The same image object comes back after the move, only placed elsewhere. Painting a new one
    // would fail this check.
    EXPECT_EQ(tool.shownImage(), full);
    EXPECT_TRUE(scope.overlayOf(full, x, y, opacity));
    EXPECT_EQ(x, 69 - 360);
    // 611 is the picture's top edge with y down, 731 - 120, so the lower edge is at -51. The
    // picture may hang outside the window even though the centre may not.
    EXPECT_EQ(y, 800 - 611 - 240);
    // Strokes follow the ellipse where it is now: a sample 150 above the
    // centre lands on the top vertex.
    float px = 69.0f, py = 800.0f - 731.0f + 150.0f;
    tool.snapPoint(px, py);
    EXPECT_NEAR(px, 69.0f, 1e-3);
    EXPECT_NEAR(py, 169.0f, 1e-3);
}

TEST(TpEllipseTool, APressAwayFromTheHandlesDimsTheEllipseUntilThePenComesUp) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    ilImage* full = tool.shownImage();
    // False means that no handle took the press, so it is free to start a stroke.
    EXPECT_FALSE(pen.down(100, 700));
    ilImage* thin = tool.shownImage();
    EXPECT_NE(thin, full) << "drawing shows the outline without the graphic";
    EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, thin), 0.3f);
    EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, tool.labelImage()), 0.0f);
    // The outline only: the graphic's band inside the outline is empty.
    EXPECT_GT(guidetest::coveredPixels(full, 100, 110, 40, 20), 0);
    EXPECT_EQ(guidetest::coveredPixels(thin, 100, 110, 40, 20), 0);
    pen.up(100, 700);
    EXPECT_EQ(tool.shownImage(), full);
    EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, full), 1.0f);
    EXPECT_FLOAT_EQ(guidetest::opacityOf(scope, tool.labelImage()), 1.0f);
}

TEST(TpEllipseTool, TheCloseHandleClosesWhenLetGoOnIt) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    EXPECT_TRUE(pen.down(500, 258));
    // Lifting 100 pixels away cancels the close. The second press then has to work as if the first
    // had not happened.
    pen.up(600, 258);
    EXPECT_TRUE(tool.isActive()) << "released off the handle";
    EXPECT_TRUE(pen.down(500, 258));
    pen.up(500, 258);
    EXPECT_FALSE(tool.isActive());
    EXPECT_EQ(scope.overlayCount(), 0u);
    // Shown again, it keeps its geometry.
    ASSERT_TRUE(tool.activate());
    // 258 is the place from the first show, 400 - 142, so hiding and showing has kept the centre
    // and the short axis.
    EXPECT_EQ(handlePlace(tool, kEllipseClose).y, 258);
}

TEST(TpEllipseTool, TheProportionHandleTurnsItsPictureWithTheEllipse) {
    GuideScope scope(1000, 800);
    TpEllipseTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    GuidePen pen{scope, tool};
    auto* proportion = dynamic_cast<TpEllipseManipulator*>(tool.handleAt(kEllipseProportion));
    ASSERT_NE(proportion, nullptr);
    EXPECT_EQ(proportion->imageAngle(), 0.0f);
    dragEllipseHandle(pen, tool, kEllipseRotate, 500, 600);
    // The picture's angle is the tool's rotation in degrees, with the same sign.
    EXPECT_NEAR(proportion->imageAngle(), -90.0f, 1e-3);
    // The turned picture keeps the handle's size.
    EXPECT_EQ(proportion->shownImage()->getWidth(), 42);
    EXPECT_EQ(proportion->shownImage()->getHeight(), 42);
    // Beside the ellipse, turned with it: left of the centre.
    EXPECT_EQ(handlePlace(tool, kEllipseProportion).x, 500 - 142);
    EXPECT_EQ(handlePlace(tool, kEllipseProportion).y, 400);
}
