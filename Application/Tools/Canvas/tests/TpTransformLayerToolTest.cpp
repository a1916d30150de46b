#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"

#include "CanvasToolsTestSupport.h"

#include "Application/Actions/TpTransformLayerCommand.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using canvastools::CanvasViewScope;
using canvastools::PictureScope;

namespace {

class TransformLayerToolTest : public testing::Test {
protected:
    void SetUp() override {
        tools().setCurrentTool(0);
        tool().setInactive();
        // The tool outlives the tests: its puck starts hidden, at the pen.
        if (TpTransformPuck* puck = tool().puck()) {
            puck->hide();
            puck->setOffset(0, 0);
            puck->setRegion(0);
        }
    }
    void TearDown() override {
        if (tools().temporaryTool())
            tools().endTemporaryTool();
        tools().setCurrentTool(0);
        PaintManager& paint = thePaintManager();
        const int32_t position = paint.getCurrentLayerIndex(PaintManager::kCurrent);
        paint.setLayerVisible(true, position, PaintManager::kCurrent, 0);
    }

    static TpSketchToolManager& tools() { return TpSketchToolManager::instance(); }
    static TpTransformLayerTool& tool() {
        auto* found =
            dynamic_cast<TpTransformLayerTool*>(tools().findTool(TpTransformLayerTool::kId));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    static std::string text(const ktString::IString& value) {
        std::string out;
        for (const char16_t* p = value.asWChar(); *p; ++p)
            out += *p < 0x80 ? char(*p) : '?';
        return out;
    }
    static void layerOffset(float& x, float& y) {
        thePaintManager().getLayerOffsetF(&x, &y, -2, PaintManager::kCurrent);
    }

    PictureScope pictures;
    CanvasViewScope canvas{400, 300, 64, 64};
};

} // namespace

TEST_F(TransformLayerToolTest, ScalesStayBetweenTenPercentAnd400PercentAndWithin6000Pixels) {
    struct Case {
        const char* what;
        int32_t mode;
        float layerWidth;
        float committedX, committedY;
        float dx, dy;
        float scaleX, scaleY;
    };
    const Case cases[] = {
        {"100 pixels", 3, 100, 1, 1, 60, 40, 1.6467f, 1.6467f},
        {"above 400 %", 3, 100, 1, 1, 300, 100, 4.0f, 4.0f},
        {"below 10 %", 3, 100, 1, 1, -400, -200, 0.1f, 0.1f},
        {"a 3000-pixel layer stops at 6000 pixels", 3, 3000, 1, 1, 200, 0, 2.0f, 2.0f},
        {"the smaller of two committed scales", 3, 100, 1, 2, 300, 100, 2.0f, 2.0f},
        {"one axis, wider than high", 4, 100, 1, 1, 3, 1, std::pow(1.005f, 4.0f), 1.0f},
        {"one axis, straight up", 4, 100, 1, 1, 0, 20, 1.0f, std::pow(1.005f, 20.0f)},
        {"one axis stops at 400 %", 4, 100, 1, 1, 400, 0, 4.0f, 1.0f},
    };
    TpTransformLayerTool& t = tool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.setMode(c.mode);
        t.setScaleAxis(0);
        t.setLayerSize(c.layerWidth, 100.0f);
        t.setCommittedScale(c.committedX, c.committedY);
        t.setGestureStart(0.0f, 0.0f);
        t.computeScale(c.dx, c.dy);
        EXPECT_NEAR(t.scaleX(), c.scaleX, 1e-4f);
        EXPECT_NEAR(t.scaleY(), c.scaleY, 1e-4f);
    }
    t.setCommittedScale(1.0f, 1.0f);
    t.setMode(0);
}

TEST_F(TransformLayerToolTest, TheFirstStepFixesTheAxisAndThePowerStaysTheSum) {
    TpTransformLayerTool& t = tool();
    t.setMode(TpTransformLayerTool::ScaleOneAxis);
    t.setScaleAxis(0);
    t.setLayerSize(100.0f, 100.0f);
    t.setGestureStart(10.0f, 10.0f);
    t.computeScale(13.0f, 11.0f);
    EXPECT_EQ(t.scaleAxis(), 1);
    // Straight up from there still widens.
    t.computeScale(13.0f, 51.0f);
    EXPECT_EQ(t.scaleAxis(), 1);
    EXPECT_NEAR(t.scaleX(), std::pow(1.005f, 44.0f), 1e-4f);
    EXPECT_EQ(t.scaleY(), 1.0f);
    t.setMode(0);
}

TEST_F(TransformLayerToolTest, NearThePivotTheAngleIsZero) {
    TpTransformLayerTool& t = tool();
    t.setPivot(100.0f, 100.0f);
    EXPECT_EQ(t.angleAt(103.0f, 103.0f), 0.0f);
    EXPECT_NEAR(t.angleAt(100.0f, 130.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(t.angleAt(130.0f, 100.0f), 90.0f, 1e-4f);
    EXPECT_NEAR(t.angleAt(70.0f, 100.0f), -90.0f, 1e-4f);
}

TEST_F(TransformLayerToolTest, TheLabelShowsClockwiseDegreesOrTheMeanScale) {
    TpTransformLayerTool& t = tool();
    struct Case {
        int32_t mode;
        float rotation, base, committedX, committedY, scaleX, scaleY;
        const char* label;
    };
    const Case cases[] = {
        {2, 30.0f, 0.0f, 1, 1, 1, 1, "-30?"},      {2, 180.0f, 0.0f, 1, 1, 1, 1, "180?"},
        {2, 10.0f, 350.0f, 1, 1, 1, 1, "0?"},      {2, -45.0f, 0.0f, 1, 1, 1, 1, "45?"},
        {2, -90.0f, 0.0f, 1, 1, 1, 1, "90?"},      {3, 0.0f, 0.0f, 1, 1, 1.5f, 1.5f, "150%"},
        {4, 0.0f, 0.0f, 1, 1, 2.0f, 1.0f, "150%"}, {3, 0.0f, 0.0f, 2, 2, 0.5f, 0.5f, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        t.setMode(c.mode);
        t.setRotation(c.rotation);
        t.setBaseRotation(c.base);
        t.setCommittedScale(c.committedX, c.committedY);
        t.setLayerSize(100.0f, 100.0f);
        t.setGestureStart(0.0f, 0.0f);
        if (c.mode != 2) {
            // Scales through the gesture arithmetic, d = log(s) / log(1.005).
            t.setScaleAxis(c.scaleX != c.scaleY ? 1 : 0);
            const float d = std::log(c.scaleX) / std::log(1.005f);
            t.computeScale(d, 0.0f);
        }
        EXPECT_EQ(text(t.valueLabelText()), c.label);
    }
    t.setMode(0);
    t.setRotation(0.0f);
    t.setBaseRotation(0.0f);
    t.setCommittedScale(1.0f, 1.0f);
}

TEST_F(TransformLayerToolTest, TheCentreMarkerIs16PixelsAtAnyDisplayScale) {
    TpPuck::setDisplayScaleSource([] { return 2; });
    ilImageRef marker = TpTransformLayerTool::makeCentreMarker();
    TpPuck::setDisplayScaleSource(nullptr);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->getWidth(), 16);
    EXPECT_EQ(marker->getHeight(), 16);
}

TEST_F(TransformLayerToolTest, ADragOnTheOuterRingMovesTheLayerAndTheEndOfTheToolKeepsIt) {
    const uint8_t ink[4] = {0, 0, 255, 255};
    canvas.stack->currentLayer->colorImage->fillRegion(20, 20, 0, 10, 10, 1, ink, nullptr, nullptr);
    float x0 = 0, y0 = 0;
    layerOffset(x0, y0);
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    ASSERT_NE(t.puck(), nullptr);
    const TpPenEvent hover(200, 150, 0.0f, 0u, TpPenEvent::Pen);
    const TpPenEvent onRing(255, 150, 0.0f, 0u, TpPenEvent::Pen);
    const TpPenEvent dragged(275, 160, 0.5f, 0u, TpPenEvent::Pen);
    tools().penMove.emit(hover);
    tools().penMove.emit(onRing);
    ASSERT_EQ(t.puck()->region(), 3);
    tools().penDown.emit(onRing);
    EXPECT_EQ(t.mode(), TpTransformLayerTool::Move);
    EXPECT_EQ(canvas.controller.cursorKind(), TpCanvasCursor::Move);
    tools().penDrag.emit(dragged);
    tools().penUp.emit(dragged);
    float x1 = 0, y1 = 0;
    layerOffset(x1, y1);
    EXPECT_EQ(x1 - x0, 20.0f);
    EXPECT_EQ(y1 - y0, 10.0f);
    EXPECT_TRUE(t.hasPendingTransform());
    // The puck is back under the hand, as far from the pen as at pen-down.
    EXPECT_TRUE(t.puck()->isShown());
    EXPECT_EQ(t.puck()->centreX(), 275 - 55);
    tools().setCurrentTool(0);
    float x2 = 0, y2 = 0;
    layerOffset(x2, y2);
    EXPECT_EQ(x2, x1);
    EXPECT_EQ(y2, y1);
    EXPECT_FALSE(t.hasPendingTransform());
}

TEST_F(TransformLayerToolTest, APenDownBeforeThePuckShowedStartsNothing) {
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    t.puck()->hide();
    t.puck()->setRegion(0);
    t.puck()->setOffset(0, 0);
    t.penDown(120.0f, 80.0f);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.mode(), TpTransformLayerTool::None);
    t.penUp(120.0f, 80.0f);
    EXPECT_FALSE(t.isActive());
    EXPECT_TRUE(t.puck()->isShown());
    EXPECT_EQ(t.puck()->centreX(), 120);
}

TEST_F(TransformLayerToolTest, OverAHiddenLayerThePuckGoesAndTheCursorRefuses) {
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    t.hover(200.0f, 150.0f);
    ASSERT_TRUE(t.puck()->isShown());
    PaintManager& paint = thePaintManager();
    paint.setLayerVisible(false, paint.getCurrentLayerIndex(PaintManager::kCurrent),
                          PaintManager::kCurrent, 0);
    EXPECT_FALSE(t.canTransform());
    t.hover(205.0f, 150.0f);
    EXPECT_FALSE(t.puck()->isShown());
    t.refreshCursor();
    EXPECT_EQ(canvas.controller.cursorKind(), TpCanvasCursor::Refusal);
}

TEST_F(TransformLayerToolTest, TheCloseButtonLeavesForTheToolBelowOrTheBrush) {
    struct Case {
        const char* what;
        int previous;
        int after;
    };
    const Case cases[] = {
        {"after the selection", 2, 2},
        {"after the pan/zoom tool", 5, 0},
    };
    const TpPenEvent hover(200, 150, 0.0f, 0u, TpPenEvent::Pen);
    const TpPenEvent onClose(245, 195, 0.0f, 0u, TpPenEvent::Pen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools().setCurrentTool(0);
        tools().setCurrentTool(c.previous);
        tools().setCurrentTool(TpTransformLayerTool::kId);
        tool().puck()->hide();
        tool().puck()->setOffset(0, 0);
        EXPECT_TRUE(tool().puck()->closeEnabled());
        tools().penMove.emit(hover);
        tools().penMove.emit(onClose);
        ASSERT_EQ(tool().puck()->region(), -1);
        tools().penDown.emit(onClose);
        ASSERT_NE(tools().currentTool(), nullptr);
        EXPECT_EQ(tools().currentTool()->id(), c.after);
        EXPECT_FALSE(tool().isConnected());
    }
}

namespace {

// Moves the layer by (20, 10) with a drag on the puck's outer ring and lifts
// the pen; the tool stays current.
void moveLayerByDrag() {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.penMove.emit(TpPenEvent(200, 150, 0.0f, 0u, TpPenEvent::Pen));
    tools.penMove.emit(TpPenEvent(255, 150, 0.0f, 0u, TpPenEvent::Pen));
    tools.penDown.emit(TpPenEvent(255, 150, 0.5f, 0u, TpPenEvent::Pen));
    tools.penDrag.emit(TpPenEvent(275, 160, 0.5f, 0u, TpPenEvent::Pen));
    tools.penUp.emit(TpPenEvent(275, 160, 0.5f, 0u, TpPenEvent::Pen));
}

} // namespace

TEST_F(TransformLayerToolTest, UndoingTheOnlyMoveWhileCurrentPutsTheLayerBackAndRedoMovesItAgain) {
    float x0 = 0, y0 = 0;
    layerOffset(x0, y0);
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    moveLayerByDrag();
    TpAffineMatrix identity;
    TpTransformLayerCommand step(nullptr, "TransformLayerCommand", identity, 0.0f, 0.0f, identity,
                                 20.0f, 10.0f);
    ASSERT_TRUE(t.undoStep(step));
    float x = 0, y = 0;
    layerOffset(x, y);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_FALSE(t.hasPendingTransform());
    ASSERT_TRUE(t.redoStep(step));
    layerOffset(x, y);
    EXPECT_EQ(x, x0 + 20.0f);
    EXPECT_EQ(y, y0 + 10.0f);
    EXPECT_TRUE(t.hasPendingTransform());
    tools().setCurrentTool(0);
    layerOffset(x, y);
    EXPECT_EQ(x, x0 + 20.0f);
}

TEST_F(TransformLayerToolTest, AnUndoWhileAnotherToolIsCurrentWaitsForTheNextActivation) {
    float x0 = 0, y0 = 0;
    layerOffset(x0, y0);
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    moveLayerByDrag();
    tools().setCurrentTool(0); // the move is written into the layer
    TpAffineMatrix identity;
    // The commit undone: the moved state waits; the tool manager brings the
    // tool back, which re-enters it.
    TpTransformLayerCommand commit(nullptr, "TransformLayerCommand", identity, 20.0f, 10.0f, 0.0f,
                                   0.0f);
    ASSERT_TRUE(t.undoStep(commit));
    EXPECT_TRUE(t.pendingRestore());
    EXPECT_TRUE(t.hasPendingTransform());
    ASSERT_TRUE(tools().resumeAfterUndo());
    EXPECT_TRUE(tools().isCurrentTool(TpTransformLayerTool::kId));
    EXPECT_FALSE(t.pendingRestore());
    EXPECT_EQ(t.translateX(), 20.0f);
    // The step undone now, with the tool current: the layer goes back.
    TpTransformLayerCommand step(nullptr, "TransformLayerCommand", identity, 0.0f, 0.0f, identity,
                                 20.0f, 10.0f);
    ASSERT_TRUE(t.undoStep(step));
    float x = 0, y = 0;
    layerOffset(x, y);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
}

TEST_F(TransformLayerToolTest, CommittingAWaitingTransformLeavesTheToolDisconnected) {
    float x0 = 0, y0 = 0;
    layerOffset(x0, y0);
    TpTransformLayerTool& t = tool();
    tools().setCurrentTool(0);
    TpAffineMatrix identity;
    // A redo while the brush is current leaves a moved state waiting.
    TpTransformLayerCommand step(nullptr, "TransformLayerCommand", identity, 0.0f, 0.0f, identity,
                                 20.0f, 10.0f);
    ASSERT_TRUE(t.redoStep(step));
    ASSERT_TRUE(t.hasPendingTransform());
    tools().commitPendingEdits();
    EXPECT_FALSE(t.isConnected()) << "a stroke of the brush would also drive the transform";
    EXPECT_FALSE(t.hasPendingTransform());
    EXPECT_TRUE(tools().isCurrentTool(0));
}

TEST_F(TransformLayerToolTest, RedoingTheCommitWhileCurrentStartsAFreshEdit) {
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    moveLayerByDrag();
    ASSERT_TRUE(t.hasPendingTransform());
    TpAffineMatrix identity;
    TpTransformLayerCommand commit(nullptr, "TransformLayerCommand", identity, 20.0f, 10.0f, 0.0f,
                                   0.0f);
    ASSERT_TRUE(t.redoStep(commit));
    EXPECT_FALSE(t.hasPendingTransform());
    EXPECT_EQ(t.translateX(), 0.0f);
}
