#include "Application/Guides/TpFrenchCurveTool.h"

#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveManipulator.h"

#include "GuideTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using guidetest::coveredPixels;
using guidetest::GuidePen;
using guidetest::GuideScope;
using guidetest::opacityOf;

namespace {

using CurveHandlePoint = IRulerManipulator::Point;

CurveHandlePoint curveHandleAt(const TpFrenchCurveTool& tool, int index) {
    return tool.handleAt(index)->position();
}

TpFrenchCurveManipulator* curveHandle(const TpFrenchCurveTool& tool, int index) {
    return dynamic_cast<TpFrenchCurveManipulator*>(tool.handleAt(index));
}

int32_t allCovered(ilImage* image) {
    return image ? coveredPixels(image, 0, 0, image->getWidth(), image->getHeight()) : 0;
}

// The distance of a view point (y down) from the outline, over a fine
// sampling.
double distanceFromOutline(TpFrenchCurveTool& tool, double x, double y) {
    std::vector<ICurveDefinition::CurvePoint> points;
    tool.definition().samplePoints(points, 0.0f, false);
    double best = 1e30;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double ax = points[i].x + tool.centre().x, ay = points[i].y + tool.centre().y;
        const double bx = points[i + 1].x + tool.centre().x, by = points[i + 1].y + tool.centre().y;
        const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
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
    EXPECT_EQ(tool.shapeIndex(), 1);
    EXPECT_EQ(tool.scale(), 12.0f);
    EXPECT_EQ(tool.rotation(), 0.0f);
    EXPECT_EQ(tool.centre().x, 500);
    EXPECT_EQ(tool.centre().y, 400);
    struct Expected {
        int index, x, y;
    };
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
    EXPECT_LT(distanceFromOutline(tool, x, 800.0f - y), 0.5);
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
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(std::u16string(switcher->normalImageName().asWChar()), u"French_Curve_Handle1.png");
    struct Step {
        int shape;
        const char16_t* picture;
    };
    for (const Step& s :
         {Step{2, u"French_Curve_Handle3.png"}, Step{0, u"French_Curve_Handle2.png"},
          Step{1, u"French_Curve_Handle1.png"}}) {
        SCOPED_TRACE(s.shape);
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
    for (const Case& c :
         {Case{"below", 500, 700, 1.5707964f}, Case{"above", 500, 100, 4.712389f}}) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpFrenchCurveTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        GuidePen pen{scope, tool};
        const int32_t full = allCovered(tool.curveImage());
        const CurveHandlePoint at = curveHandleAt(tool, TpFrenchCurveTool::kRotate);
        EXPECT_TRUE(pen.down(float(at.x), float(at.y)));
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
    tool.handleAt(TpFrenchCurveTool::kScale)->drag(scope.penAtTop(500 - 663, 400));
    pen.up(500 - 663, 400);
    EXPECT_NEAR(tool.scale(), 18.0f, 0.01f);
    ASSERT_TRUE(tool.rotation() == 0.0f);
    tool.rotateTo(1.0f);
    for (int index : {TpFrenchCurveTool::kScale, TpFrenchCurveTool::kRotate}) {
        SCOPED_TRACE(index);
        pen.ownClock = false;
        guidetest::advanceClock(1.0);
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
    EXPECT_EQ(tool.centre().x, 69);
    EXPECT_EQ(tool.centre().y, 731);
    pen.up(-500, 2000);
    EXPECT_EQ(tool.shownImage(), tool.curveImage());

    TpFrenchCurveManipulator* flip = curveHandle(tool, TpFrenchCurveTool::kFlip);
    ilImage* plain = flip->shownImage();
    flip->setAngle(1.5f);
    EXPECT_EQ(flip->shownImage(), plain);
    flip->setAngle(2.5f);
    EXPECT_NE(flip->shownImage(), plain);
    EXPECT_EQ(flip->angle(), 2.5f);

    // Hidden and shown again in a smaller window, the origin stays.
    EXPECT_TRUE(tool.deactivate());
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
    EXPECT_FALSE(pen.down(100, 100));
    ilImage* outline = tool.shownImage();
    EXPECT_NE(outline, full);
    EXPECT_FLOAT_EQ(opacityOf(scope, outline), 0.3f);
    EXPECT_LT(allCovered(outline), allCovered(full) / 4);
    for (int i = 0; i < TpFrenchCurveTool::kHandles; ++i)
        EXPECT_FLOAT_EQ(opacityOf(scope, curveHandle(tool, i)->shownImage()), 0.0f);
    pen.up(100, 100);
    EXPECT_EQ(tool.shownImage(), full);
    EXPECT_FLOAT_EQ(opacityOf(scope, full), 1.0f);
}
