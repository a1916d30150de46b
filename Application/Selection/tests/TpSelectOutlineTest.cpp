// The outline display of the selection tools and the crop button's place,
// on a memory-backed canvas view with host timers fired by hand.
#include "Application/Selection/TpRectCrop.h"
#include "Application/Selection/TpRectSelect.h"
#include "Application/Selection/TpSelectionShape.h"

#include "Application/Tools/Canvas/tests/CanvasToolsTestSupport.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The canvas shown 1:1 at the view's origin.
void showCanvasOneToOne() {
    // With the identity transform, view and canvas coordinates agree, so the tests can write
    // expected view values as plain canvas numbers.
    CanvasTransform t;
    t.reset();
    thePaintManager().setStackTransform(t, PaintManager::kCurrent);
}

// A plain selection with the rectangle's outline, the box as given.
void giveOutline(TpSelect& tool, const ImageBox& box) {
    const float x0 = float(box.x), y0 = float(box.y);
    const float x1 = float(box.x + box.nx), y1 = float(box.y + box.ny);
    // The corners run from (x0, y1) through (x1, y1) and (x1, y0) to (x0, y0). Tests that read the
    // outline back rely on this order. The far edges are x + nx and y + ny, one past the last
    // pixel.
    const TpSelectionShape::Point corners[] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    TpSelectionShape shape;
    shape.setPoints(corners, 4);
    shape.setBounds(box);
    shape.setState(TpSelect::Plain);
    shape.setTransformMode(false);
    tool.restoreShape(shape);
}

} // namespace

TEST(TpSelectOutline, TheFirstRedrawIsWholeAndLaterOnesCoverTheOldAndNewOutline) {
    canvastools::CanvasViewScope canvas(400, 300, 200, 200);
    showCanvasOneToOne();
    // The redraw state is shared by all tools, so a redraw left by an earlier test would make the
    // first one here partial. An empty box stands for the whole view.
    TpSelect::resetOutlineRedraws();
    TpRectSelect tool(nullptr);
    const int32_t repaints = canvas.controller.repaintCount();
    giveOutline(tool, ImageBox(10, 20, 0, 30, 40, 1));
    EXPECT_TRUE(TpSelect::lastOutlineRedraw().isEmpty()) << "the whole view";
    EXPECT_GE(canvas.controller.repaintCount(), repaints);

    // Moved by (5, 5): the union of both outline boxes (10..45 x 20..65,
    // rounded bounds 36 x 46), 3 canvas and 3 view pixels around it.
    tool.translateOutline(5.0f, 5.0f);
    tool.invalidateOutline(false);
    // The box 10..40 x 20..60 moves to 15..45 x 25..65. Six pixels of margin on each side turn the
    // 36 x 46 union at (10, 20) into 48 x 58 at (4, 14).
    const ImageBox expected(10 - 6, 20 - 6, 0, 36 + 12, 46 + 12, 1);
    EXPECT_EQ(TpSelect::lastOutlineRedraw(), expected);
}

TEST(TpSelectOutline, PointsOnTheCanvasEdgeAreDrawnOnePixelInside) {
    canvastools::CanvasViewScope canvas(400, 300, 64, 64);
    showCanvasOneToOne();
    TpRectSelect tool(nullptr);
    giveOutline(tool, ImageBox(0, 0, 0, 64, 64, 1));
    std::vector<float> view;
    ASSERT_TRUE(tool.getOutlineInView(view));
    // Same corner order as giveOutline: a coordinate of 0 is drawn at 1, and 64, one past the last
    // pixel 63, is drawn at 62.
    const float expected[] = {1, 62, 62, 62, 62, 1, 1, 1};
    ASSERT_EQ(view.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(view[i], expected[i], 1e-3f) << i;

    // A single point makes no outline, so the call reports false.
    TpRectSelect lone(nullptr);
    const TpSelectionShape::Point one[] = {{5, 5}};
    TpSelectionShape shape;
    shape.setPoints(one, 1);
    lone.restoreShape(shape);
    EXPECT_FALSE(lone.getOutlineInView(view));
}

TEST(TpSelectOutline, TheDashesAnimateEverySixtyMillisecondsWhileASelectionExists) {
    canvastools::CanvasViewScope canvas(400, 300, 64, 64);
    TpRectSelect tool(nullptr);
    // The timer count is static, so starting from zero shows that the one counted below belongs to
    // this tool.
    EXPECT_EQ(canvastools::CanvasViewScope::runningTimers(), 0);
    giveOutline(tool, ImageBox(10, 10, 0, 20, 20, 1));
    tool.makePlainSelection(0, 0, 0, 0, false);
    EXPECT_TRUE(tool.outlineTimerRunning());
    EXPECT_EQ(canvastools::CanvasViewScope::lastInterval(), 60);
    EXPECT_EQ(canvastools::CanvasViewScope::runningTimers(), 1);
    // No selection tool is current: a tick changes nothing.
    const int32_t phase = canvas.view->selectionStipplePhase();
    EXPECT_TRUE(canvastools::CanvasViewScope::fireTimer());
    EXPECT_EQ(canvas.view->selectionStipplePhase(), phase);
    // Dropping the selection must also stop its timer, or ticks would go on with nothing to
    // animate.
    tool.resetSelection();
    EXPECT_FALSE(tool.outlineTimerRunning());
    EXPECT_EQ(canvastools::CanvasViewScope::runningTimers(), 0);
}

TEST(TpRectCrop, TheButtonSitsFifteenUnitsBesideTheSelectionInsideTheView) {
    canvastools::CanvasViewScope canvas(400, 300, 1000, 1000);
    showCanvasOneToOne();
    struct Case {
        const char* name;
        ImageBox box;
        // Expected place. First case: 10 + 20 + 15 = 45 and 10 + 10 + 15 = 35. In the second, 350
        // + 40 + 15 = 405 leaves the view, so x becomes 361, keeping the 15 unit gap to the edge.
        // In the third, 250 + 40 + 15 = 305 is too high, so y becomes 276, flush with the edge and
        // without a gap.
        int32_t x, y;
    };
    // A 24 x 24 button in a 400 x 300 view at 1:1.
    const Case cases[] = {
        {"beside the corner", {10, 10, 0, 20, 10, 1}, 45, 35},
        {"pulled left at the right edge", {350, 10, 0, 40, 10, 1}, 400 - 24 - 15, 35},
        {"held down at the top", {10, 250, 0, 20, 40, 1}, 45, 300 - 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x = 0, y = 0;
        TpRectCrop::buttonPlace(c.box, 24, 24, 400, 300, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}
