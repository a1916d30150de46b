#include "SelectionTestSupport.h"

#include "Application/Selection/TpRectCrop.h"
#include "Application/Selection/TpRectSelect.h"
#include "Application/Selection/TpSelect.h"
#include "Application/Selection/TpSelectionShape.h"
#include "Application/Selection/TpXFormSelection.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace selectiontest;

namespace {

// The canvas of the fixture is 64 x 64 and shown 1:1.
class TpXFormSelectionTest : public SelectionTest {
protected:
    // A plain selection of the box with its rectangle outline (y up).
    void plainSelection(const ImageBox& box) {
        useTool(TpRectCrop::kId);
        const float x0 = float(box.x), y0 = float(box.y);
        const float x1 = float(box.x + box.nx), y1 = float(box.y + box.ny);
        const TpSelectionShape::Point corners[] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        TpSelectionShape shape;
        shape.setPoints(corners, 4);
        shape.setBounds(box);
        shape.setState(TpSelect::Plain);
        shape.setTransformMode(false);
        tool->restoreShape(shape);
    }
};

} // namespace

TEST_F(TpXFormSelectionTest, ScalingPicksItsAxisAfterItsThresholdAndGrowsByTheTravel) {
    plainSelection(ImageBox(10, 10, 0, 20, 20, 1));
    struct Case {
        int32_t mode;
        float dx, dy;
        int32_t axis;
        float sx, sy;
    };
    const float f8 = std::pow(1.005f, 8.0f);
    const Case cases[] = {
        {3, 4, 4, 0, f8, f8}, // 8 units: no axis yet, dx + dy counts
        {3, 8, 4, 1, f8, f8}, // 12 units: x counts alone
        {3, -2, 9, 2, std::pow(1.005f, 9.0f), std::pow(1.005f, 9.0f)},
        {4, 1, 0.5f, 0, 1, 1}, // one axis: nothing before 2 units
        {4, 2, 1, 1, std::pow(1.005f, 2.0f), 1},
        {4, 0.5f, -3, 2, 1, std::pow(1.005f, -3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.dx) + ", " +
                     std::to_string(c.dy));
        TpXFormScaleSelection scale(*tool, c.mode);
        scale.computePivot();
        scale.computeScale(c.dx, c.dy);
        scale.clampScale();
        EXPECT_EQ(scale.axis(), c.axis);
        EXPECT_FLOAT_EQ(scale.scaleX(), c.sx);
        EXPECT_FLOAT_EQ(scale.scaleY(), c.sy);
    }
}

TEST_F(TpXFormSelectionTest, ScalingStaysBetweenTenAndFourHundredPercentAndWithin6400Pixels) {
    struct Case {
        ImageBox box;
        float travel;
        float factor;
        const char* label;
    };
    const Case cases[] = {
        {{10, 10, 0, 20, 20, 1}, 1000.0f, 4.0f, "400%"},
        {{10, 10, 0, 20, 20, 1}, -1000.0f, 0.1f, "10%"},
        {{10, 10, 0, 20, 20, 1}, 0.0f, 1.0f, "100%"},
        // Points 4999 apart: bounds of 5000 pixels (both ends count).
        {{0, 0, 0, 4999, 4999, 1}, 100.0f, 1.28f, "128%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        plainSelection(c.box);
        TpXFormScaleSelection scale(*tool, 3);
        scale.computePivot();
        scale.computeScale(c.travel, 0.0f);
        scale.clampScale();
        EXPECT_NEAR(scale.scaleX(), c.factor, 1e-4f);
        EXPECT_NEAR(scale.scaleY(), c.factor, 1e-4f);
        EXPECT_EQ(scale.labelText(), ktString::IString(c.label, ktString::UTF8));
        (void)tool->deactivate();
    }
}

TEST_F(TpXFormSelectionTest, TurnsSnapToQuarterTurnsAndLabelClockwiseDegrees) {
    plainSelection(ImageBox(12, 12, 0, 40, 40, 1));
    struct Case {
        float penDegrees; // clockwise from straight up
        float angle;
        const char* label;
    };
    const Case cases[] = {
        {0.5f, 360.0f, "0\xC2\xB0"},     {-90.6f, 90.0f, "-90\xC2\xB0"},
        {179.3f, 180.0f, "180\xC2\xB0"}, {90.8f, 270.0f, "90\xC2\xB0"},
        {30.0f, 330.0f, "30\xC2\xB0"},   {-45.0f, 45.0f, "-45\xC2\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TpXFormRotateSelection turn(*tool);
        turn.computePivot();
        // The centre of the outline's bounds (41 pixels: both ends count).
        const float px = turn.pivotX(), py = turn.pivotY();
        ASSERT_FLOAT_EQ(px, 32.5f);
        const float r = 20.0f, radians = c.penDegrees * 0.017453292f;
        // The pen went down straight above the pivot (the view is 1:1).
        TpXFormRotateSelection* t = &turn;
        t->begin(px, py + r);
        t->turnTo(px + r * std::sin(radians), py + r * std::cos(radians));
        EXPECT_NEAR(t->angle(), c.angle, 1e-3f);
        EXPECT_EQ(t->labelText(), ktString::IString(c.label, ktString::UTF8));
        t->end(0, 0);
    }
    TpXFormRotateSelection turn(*tool);
    turn.computePivot();
    EXPECT_EQ(turn.angleFromPivot(35.5f, 33.5f), 0.0f) << "within 5 pixels of the pivot";
    EXPECT_NEAR(turn.angleFromPivot(42.5f, 32.5f), 90.0f, 1e-4f);
}

TEST_F(TpXFormSelectionTest, APlainSelectionMovesItsOutlineAndKeepsItsMatricesAndTheCanvasEdge) {
    plainSelection(ImageBox(10, 10, 0, 20, 20, 1));
    TpAffineMatrix f0, i0;
    tool->getMatrices(f0, i0);
    {
        TpXFormMoveSelection move(*tool);
        move.computePivot();
        move.begin(15, 15);
        EXPECT_TRUE(move.drag(20, 18));
        move.end(20, 18);
        move.commit(nullptr);
    }
    EXPECT_EQ(tool->box().x, 15);
    EXPECT_EQ(tool->box().y, 13);
    TpAffineMatrix f1, i1;
    tool->getMatrices(f1, i1);
    EXPECT_TRUE(f1.isIdentity());
    EXPECT_TRUE(i1.isIdentity());
    // Far off to the right: the box stops with its left edge on the canvas's
    // right edge.
    TpXFormMoveSelection away(*tool);
    away.computePivot();
    away.begin(20, 20);
    EXPECT_TRUE(away.drag(400, 20));
    EXPECT_EQ(tool->box().x, 64);
    EXPECT_FALSE(away.drag(500, 20)) << "no further";
}

TEST_F(TpXFormSelectionTest, ResizingNeverShowsPixelsAndAnEdgeOntoTheOtherStaysFinite) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), 0xFF2050C0u);
    useTool(TpRectSelect::kId);
    gesture({10, 10, 30, 30});
    ASSERT_TRUE(tool->isFloating());
    const uint32_t shown = compositePixel(25, 15);
    {
        // The right edge dragged 10 units left: the outline narrows, the
        // pixels stay as they are.
        TpXFormResizeSelection resize(*tool, 11);
        resize.computePivot();
        resize.begin(30, 20);
        EXPECT_TRUE(resize.drag(20, 20));
        // The outline's bounds are 21 pixels wide (both ends count).
        EXPECT_FLOAT_EQ(resize.scaleX(), 11.0f / 21.0f);
        resize.end(20, 20);
        resize.commit(nullptr);
        EXPECT_EQ(tool->box().nx, 11);
        EXPECT_EQ(compositePixel(25, 15), shown);
    }
    TpAffineMatrix f, i;
    tool->getMatrices(f, i);
    {
        // Onto the opposite edge: a factor of 0 has no inverse.
        std::unique_ptr<TpSelectionShape> now = tool->snapshotShape();
        now->computeBounds();
        const float width = float(now->getBounds().nx);
        TpXFormResizeSelection resize(*tool, 11);
        resize.computePivot();
        resize.begin(30, 20);
        EXPECT_TRUE(resize.drag(30 - width, 20));
        EXPECT_EQ(resize.scaleX(), 0.0f);
        resize.commit(nullptr);
    }
    TpAffineMatrix f2, i2;
    tool->getMatrices(f2, i2);
    EXPECT_EQ(f2, f) << "the pair stays";
    EXPECT_EQ(i2, i);
    for (float v : {f2.a, f2.b, f2.tx, f2.c, f2.d, f2.ty, i2.a, i2.d, i2.tx})
        EXPECT_TRUE(std::isfinite(v));
}

// A floating selection scaled to twice its size about its centre and
// dropped: the ink covers the doubled box about the same centre.
TEST_F(TpXFormSelectionTest, AScaledFloatingSelectionDropsScaledAboutItsCentre) {
    paintBox(ImageBox(20, 20, 0, 20, 20, 1), 0xFF2050C0u);
    useTool(TpRectSelect::kId);
    gesture({20, 20, 40, 40});
    ASSERT_TRUE(tool->isFloating());
    // The transform puck under the pen: its inner disc scales evenly.
    TpPuck* puck = tool->transformPuck();
    puck->setOffset(0, 0);
    puck->show(30, 30);
    ASSERT_EQ(puck->region(), 1);
    // 1.005^139 is 2.0 within 0.2 %.
    gesture({30, 30, 100, 30, 169, 30});
    EXPECT_TRUE(tool->floatMoved());
    (void)tool->deactivate();
    ASSERT_EQ(layerCount(), 1);
    struct Probe {
        int32_t x, y;
        bool inked;
    };
    // The box doubled about (30.5, 30.5): 9.5 .. 49.5 on both axes, give
    // or take the resampling's pixel at the edges.
    const Probe probes[] = {{11, 30, true}, {47, 30, true},  {30, 11, true}, {30, 47, true},
                            {7, 30, false}, {52, 30, false}, {30, 7, false}, {30, 52, false}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(compositePixel(p.x, p.y) >> 24 == 0xFF, p.inked);
    }
}
