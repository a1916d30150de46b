/*
 * These tests drive the layer transform tool in two ways: by setting its state directly and
 * reading its arithmetic back, and by emitting pen signals on the shared tool manager, as a hand
 * at the canvas would. A gesture first hovers to bring up the puck, then presses on one of its
 * parts, drags and lifts. The move tests then read the layer offset, while the turn and scale
 * tests probe pixels after leaving the tool, because that is when the layer is resampled. The undo
 * tests hand commands to the tool and check whether it takes the state up at once or keeps it
 * waiting. Tool, manager and paint manager are reached through global accessors, so what one test
 * leaves behind is there for the next.
 */
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"

#include "CanvasToolsTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpTransformLayerCommand.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Tools/Canvas/TpCanvasLabel.h"
#include "Application/Actions/TpAffineMatrix.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using canvastools::CanvasViewScope;
using canvastools::PictureScope;

namespace {

class TransformLayerToolTest : public testing::Test {
protected:
    // The puck pointer can still be null before the tool has been current, hence the check. When
    // it exists it is put into a known state, because the gestures below count on where their
    // first hover places it.
    void SetUp() override {
        tools().setCurrentTool(0);
        tool().setInactive();
        if (TpTransformPuck* puck = tool().puck())
            canvastools::puckAtThePen(*puck);
    }
    // This runs while the canvas and picture members are still alive, so a tool that writes a
    // pending transform on leaving still has a layer to write to. A temporary tool is ended before
    // the brush is made current.
    void TearDown() override {
        if (tools().temporaryTool())
            tools().endTemporaryTool();
        tools().setCurrentTool(0);
        // One test hides the current layer, and a hidden layer cannot be transformed, so
        // visibility is put back after every test.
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
    // Characters outside ASCII become one question mark per UTF-16 unit. A label of -30 followed
    // by a non-ASCII sign therefore compares as "-30?".
    static std::string text(const ktString::IString& value) {
        std::string out;
        for (const char16_t* p = value.asWChar(); *p; ++p)
            out += *p < 0x80 ? char(*p) : '?';
        return out;
    }
    static void layerOffset(float& x, float& y) {
        thePaintManager().getLayerOffsetF(&x, &y, -2, PaintManager::kCurrent);
    }

    // Members are built in this order and destroyed in reverse, so the pictures exist before the
    // canvas view and outlast it.
    PictureScope pictures;
    // The label test depends on the first two numbers: 200 there is half the view width of 400,
    // and its 300 is the view height.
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
    // The factor is 1.005 to the power of dx + dy: 60 + 40 gives 1.005^100 = 1.6467. The limits
    // hold for the committed scale times the gesture, so a committed 2 leaves 4 / 2 = 2 for the
    // gesture although 1.005^400 is about 7.4. A layer 3000 pixels wide stops at 6000 / 3000 = 2.
    // Mode 3 scales both axes alike; mode 4 scales the one with the larger movement and leaves the
    // other at 1.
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
        // Zero means that no axis is chosen yet. Without this the x axis picked by one mode 4 case
        // would carry over into the next, which expects y.
        t.setScaleAxis(0);
        t.setLayerSize(c.layerWidth, 100.0f);
        t.setCommittedScale(c.committedX, c.committedY);
        // With the gesture starting at the origin, the position passed to computeScale is also the
        // distance moved.
        t.setGestureStart(0.0f, 0.0f);
        t.computeScale(c.dx, c.dy);
        EXPECT_NEAR(t.scaleX(), c.scaleX, 1e-4f);
        EXPECT_NEAR(t.scaleY(), c.scaleY, 1e-4f);
    }
    // Later tests get the same tool object, so values set by hand go back to neutral.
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
    // The pen is now 3 right and 41 down from the start at (10, 10). The power is the sum, 44, and
    // it still goes to x although the vertical part is far larger, because the first step of (3,
    // 1) settled the axis.
    EXPECT_NEAR(t.scaleX(), std::pow(1.005f, 44.0f), 1e-4f);
    EXPECT_EQ(t.scaleY(), 1.0f);
    t.setMode(0);
}

TEST_F(TransformLayerToolTest, NearThePivotTheAngleIsZero) {
    TpTransformLayerTool& t = tool();
    t.setPivot(100.0f, 100.0f);
    // This point is about 4 pixels from the pivot, where a tiny movement would swing the angle
    // widely, so the result is a plain 0 instead of 45. The points 30 pixels away show the
    // convention: 0 lies towards larger y and 90 towards larger x.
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
    // An angle label is the negated sum of rotation and base, brought into the range above -180 up
    // to 180: 10 + 350 is a full turn and shows 0, and 180 stays 180 instead of -180. A scale
    // label is the mean over both axes of committed times gesture scale: factors 2 and 1 show
    // 150%, and a committed 2 with a gesture of 0.5 shows 100%.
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
            // For a factor of 1.5 this is about 81.3 pixels, for 0.5 about -139. The x factor is
            // enough, since unequal scales had the x axis fixed just above and equal ones move
            // both axes together.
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
    // The source is cleared before the first assertion, because a failing ASSERT leaves the test
    // at once and would otherwise hand a display scale of 2 to the tests that follow.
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
    // The hover point becomes the centre of the puck. The next point lies 55 pixels to its right,
    // which is on the outer ring, and the drag then covers (20, 10).
    const TpPenEvent hover(200, 150, 0.0f, 0u, TpPenEvent::Pen);
    const TpPenEvent onRing(255, 150, 0.0f, 0u, TpPenEvent::Pen);
    const TpPenEvent dragged(275, 160, 0.5f, 0u, TpPenEvent::Pen);
    // Two moves are needed: the first shows the puck centred at the pen, the second carries the
    // pen onto the ring so that the region is known before the pen goes down.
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
    // Leaving the tool commits the move. The offset must stay as the drag left it, with nothing
    // pending: a lost commit would show as a jump back, a doubled one as a second shift.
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
    canvastools::puckAtThePen(*t.puck());
    // The pen goes down without a hover before it, so there is no puck part to choose a mode from.
    // The tool counts as active but runs no gesture, and lifting the pen brings up the puck
    // centred there.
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
    // The pen moves once more after the layer is hidden, since hovering is where the tool decides
    // whether to show its puck.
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
    // Closing goes back to tool 2 when that was current before, but after tool 5 it goes to the
    // brush, tool 0, instead.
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
        // The puck left over from the previous case is hidden and its offset cleared, so that the
        // next hover centres it at (200, 150) and the close button is found 45 pixels right and 45
        // down from there.
        tool().puck()->hide();
        tool().puck()->setOffset(0, 0);
        EXPECT_TRUE(tool().puck()->closeEnabled());
        tools().penMove.emit(hover);
        tools().penMove.emit(onClose);
        ASSERT_EQ(tool().puck()->region(), -1);
        tools().penDown.emit(onClose);
        ASSERT_NE(tools().currentTool(), nullptr);
        EXPECT_EQ(tools().currentTool()->id(), c.after);
        // A tool that stayed connected would go on receiving pen events meant for the one that
        // took over.
        EXPECT_FALSE(tool().isConnected());
    }
}

namespace {

// Moves the layer by (20, 10) with a drag on the puck's outer ring and lifts
// the pen; the tool stays current.
void moveLayerByDrag() {
    // The transform tool must already be current when this is called. The first move centres the
    // puck at (200, 150), and the second reaches the outer ring 55 pixels to the right.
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
    // A step holds the matrix and offset before it, then the matrix and offset after it. Undo goes
    // to the first set and redo to the second, here from (0, 0) to (20, 10) with no turn or scale.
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
    (void)TpTransformLayerTool::takeSkipNextRedrawRefresh();
    // A commit holds one matrix with its offset, the edit as it stood before being written into
    // the layer, followed by two plain numbers. Undoing it therefore brings back a pending move of
    // (20, 10), seen below as translateX of 20.
    ASSERT_TRUE(t.undoStep(commit));
    EXPECT_TRUE(t.pendingRestore());
    EXPECT_TRUE(t.hasPendingTransform());
    // The group's closing redraw block is told to skip its refresh, once:
    // the tool's return shows the restored edit.
    EXPECT_TRUE(TpTransformLayerTool::takeSkipNextRedrawRefresh());
    EXPECT_FALSE(TpTransformLayerTool::takeSkipNextRedrawRefresh());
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
    // Undone with the tool current, neither a step nor a commit skips a
    // redraw; nor does a step undone while another tool is current.
    struct Case {
        const char* label;
        bool commit;
        int current;
    };
    for (const Case& c : {Case{"commit, tool current", true, TpTransformLayerTool::kId},
                          Case{"step, other tool", false, 0}}) {
        SCOPED_TRACE(c.label);
        tools().setCurrentTool(c.current);
        // Both kinds carry an identity matrix and zero offsets, so nothing visible changes and the
        // cases differ in the kind of command and the current tool.
        TpTransformLayerCommand again =
            c.commit ? TpTransformLayerCommand(nullptr, "TransformLayerCommand", identity, 0.0f,
                                               0.0f, 0.0f, 0.0f)
                     : TpTransformLayerCommand(nullptr, "TransformLayerCommand", identity, 0.0f,
                                               0.0f, identity, 0.0f, 0.0f);
        ASSERT_TRUE(t.undoStep(again));
        EXPECT_FALSE(TpTransformLayerTool::takeSkipNextRedrawRefresh());
    }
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
    // The waiting state is settled without a change of tool: the brush is current before and
    // after, and the transform tool must not keep a connection to the pen signals.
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
    // The commit carries the same (20, 10) that the drag left pending. Redoing it closes that
    // edit, so the tool counts from zero again instead of adding the move a second time.
    ASSERT_TRUE(t.redoStep(commit));
    EXPECT_FALSE(t.hasPendingTransform());
    EXPECT_EQ(t.translateX(), 0.0f);
}

namespace {

// Whether the current layer holds ink at the canvas point.
bool inkAt(int32_t x, int32_t y) {
    PaintManager& paint = thePaintManager();
    ilImage* image = paint.getCurrentLayerImage(PaintManager::kCurrent);
    if (!image)
        return false;
    // The layer image has its own origin, so the canvas point is shifted by the layer offset: with
    // an offset of 20, canvas x 35 is image x 15. Rounding matters because a plain cast would turn
    // 19.999 into 19.
    float ox = 0, oy = 0;
    paint.getLayerOffsetF(&ox, &oy, -2, PaintManager::kCurrent);
    PixelValue value;
    image->getPixel(x - int32_t(std::lround(ox)), y - int32_t(std::lround(oy)), 0, value);
    // The ink has channels of 255 and empty pixels have 0. A threshold halfway lets a probe
    // tolerate the slight blending of resampling.
    return value.maxChannel() > 128.0;
}

TpPenEvent penAtCanvas(float x, float y, float pressure) {
    // The conversion writes the view position back into x and y, which are this function's own
    // copies, so the caller's values stay as they were.
    currentStackToView(x, y);
    return TpPenEvent(x, y, pressure, 0u, TpPenEvent::Pen);
}

// A gesture of the tool between two canvas points, started on the part of
// the puck `puckDx` view pixels right of its centre (35: the turning ring,
// 10: the inner disc).
void gestureOnPuck(float fromX, float fromY, float toX, float toY, int puckDx) {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    const TpPenEvent start = penAtCanvas(fromX, fromY, 0.5f);
    tools.penMove.emit(
        TpPenEvent(start.pixelX() - float(puckDx), start.pixelY(), 0.0f, 0u, TpPenEvent::Pen));
    tools.penMove.emit(TpPenEvent(start.pixelX(), start.pixelY(), 0.0f, 0u, TpPenEvent::Pen));
    tools.penDown.emit(start);
    // With equal end points no drag is sent at all, which makes the gesture a tap.
    if (fromX != toX || fromY != toY)
        tools.penDrag.emit(penAtCanvas(toX, toY, 0.5f));
    tools.penUp.emit(penAtCanvas(toX, toY, 0.5f));
}

// A bar 20 x 4 pixels: (20, 30) to (39, 33), its centre (30, 32).
void paintBar(LayerStack* stack) {
    const uint8_t ink[4] = {0, 0, 255, 255};
    stack->currentLayer->colorImage->fillRegion(20, 30, 0, 20, 4, 1, ink, nullptr, nullptr);
}

} // namespace

// A quarter turn: while the pen drags the layer is in proxy mode and the
// pixels are untouched; leaving the tool resamples them once, the bar
// standing upright about the same centre.
TEST_F(TransformLayerToolTest, AQuarterTurnIsPreviewedOnTheProxyAndResampledWhenTheToolEnds) {
    paintBar(canvas.stack);
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    // From right of the centre to below it: 90 degrees.
    gestureOnPuck(70.0f, 32.0f, 30.0f, 72.0f, 35);
    // Lifting the pen ends the gesture but not the edit: the mode is back to None while the layer
    // stays in proxy, so further gestures can follow before the pixels are resampled.
    EXPECT_EQ(t.mode(), TpTransformLayerTool::None);
    EXPECT_TRUE(t.inProxy());
    EXPECT_TRUE(thePaintManager().isInProxy(PaintManager::kCurrent));
    EXPECT_NEAR(t.baseRotation(), 90.0f, 0.01f);
    EXPECT_FALSE(t.committedMatrix().isIdentity());
    EXPECT_TRUE(t.hasPendingTransform());
    tools().setCurrentTool(0);
    EXPECT_FALSE(thePaintManager().isInProxy(PaintManager::kCurrent));
    struct Probe {
        const char* what;
        int32_t x, y;
        bool ink;
    };
    // Turned about (30, 32), the bar covers x 28 to 31 and y 22 to 41. The probes at (31, 24) and
    // (31, 40) were empty before the turn, and x 21 and 38 held the old ends.
    const Probe probes[] = {
        {"the centre", 30, 32, true},         {"above it, on the upright bar", 31, 24, true},
        {"below it", 31, 40, true},           {"the bar's old left end", 21, 31, false},
        {"its old right end", 38, 31, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(inkAt(p.x, p.y), p.ink);
    }
    EXPECT_FALSE(t.hasPendingTransform());
}

// Doubling from the inner disc: the bar is 40 pixels long after the commit,
// about its centre.
TEST_F(TransformLayerToolTest, AScaleFromTheInnerDiscIsResampledAboutTheLayerCentre) {
    paintBar(canvas.stack);
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    // 1.005 to the power 139 is 2.0.
    gestureOnPuck(30.0f, 32.0f, 169.0f, 32.0f, 10);
    EXPECT_NEAR(t.scaleX(), 2.0f, 0.01f);
    tools().setCurrentTool(0);
    struct Probe {
        const char* what;
        int32_t x, y;
        bool ink;
    };
    // Doubled about x = 30, the bar runs from 10 to 49 instead of 20 to 39. The probes at 12 and
    // 47 are inked by the scaling alone, while 7 and 53 lie beyond it and would catch a wrong
    // centre or a factor that is too large.
    const Probe probes[] = {
        {"the centre", 30, 32, true},
        {"ten pixels left of the old end", 12, 32, true},
        {"ten pixels right of the old end", 47, 32, true},
        {"past the new left end", 7, 32, false},
        {"past the new right end", 53, 32, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(inkAt(p.x, p.y), p.ink);
    }
}

// A tap on the turning ring enters the proxy, clearing what lies far off
// the canvas, but records nothing: leaving the tool gives every pixel back,
// also those far off the canvas.
TEST_F(TransformLayerToolTest, ATapOnTheTurningRingRecordsNothingAndTheEndRestoresFarOffContent) {
    paintBar(canvas.stack);
    const uint8_t ink[4] = {0, 0, 255, 255};
    canvas.stack->currentLayer->colorImage->fillRegion(-1000, 10, 0, 4, 4, 1, ink, nullptr,
                                                       nullptr);
    ASSERT_TRUE(inkAt(-999, 11));
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    gestureOnPuck(70.0f, 32.0f, 70.0f, 32.0f, 35);
    // Pressing on the ring is enough to enter the proxy, and lifting the pen does not leave it.
    EXPECT_TRUE(t.inProxy());
    EXPECT_NE(t.snapshot(), nullptr) << "the pixels are kept before the clearing";
    EXPECT_FALSE(inkAt(-999, 11)) << "what lies far off the canvas is not resampled";
    EXPECT_FALSE(t.hasPendingTransform());
    tools().setCurrentTool(0);
    EXPECT_TRUE(inkAt(-999, 11)) << "the content far off the canvas is back";
    EXPECT_TRUE(inkAt(21, 31));
    EXPECT_TRUE(inkAt(38, 31));
    EXPECT_EQ(t.snapshot(), nullptr);
}

// Undoing a scale while the tool is current rebuilds the factors from the
// restored state: the next turn shows no trace of the undone scale.
TEST_F(TransformLayerToolTest, ATurnAfterAnUndoneScaleKeepsTheRestoredScale) {
    paintBar(canvas.stack);
    tools().setCurrentTool(TpTransformLayerTool::kId);
    TpTransformLayerTool& t = tool();
    gestureOnPuck(30.0f, 32.0f, 169.0f, 32.0f, 10);
    // The matrix is copied before the undo, which sets the tool's own one back to identity; the
    // step below needs the scaled state as its second half.
    const TpAffineMatrix scaled = t.committedMatrix();
    ASSERT_NEAR(TpAffineMatrix::toCanvasTransform(scaled).sx, 2.0f, 0.01f);
    TpAffineMatrix identity;
    TpTransformLayerCommand step(nullptr, "TransformLayerCommand", identity, 0.0f, 0.0f, scaled,
                                 0.0f, 0.0f);
    ASSERT_TRUE(t.undoStep(step));
    EXPECT_TRUE(t.committedMatrix().isIdentity());
    gestureOnPuck(70.0f, 32.0f, 30.0f, 72.0f, 35);
    const CanvasTransform turned = TpAffineMatrix::toCanvasTransform(t.committedMatrix());
    // A leftover of the undone scale would show here as a factor near 2.
    EXPECT_NEAR(turned.sx, 1.0f, 1e-4f);
    EXPECT_NEAR(turned.sy, 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(turned.rotation), 90.0f, 0.01f);
    tools().setCurrentTool(0);
}

TEST(TransformLayerEdit, TheCanvasBoxGrowsByAxisLength) {
    struct Case {
        int32_t size;
        int32_t at, grown;
    };
    // The margin added on both sides shrinks as the axis gets longer: 1000 gains 512 a side and
    // becomes 2024, 2048 to 5119 gain 256 a side, and from 5120 on nothing is added. The height of
    // 64 gets its 512 a side whatever the width, as the axes are judged separately.
    const Case cases[] = {{1000, -512, 2024}, {3000, -256, 3512}, {6000, 0, 6000},
                          {2048, -256, 2560}, {5119, -256, 5631}, {5120, 0, 5120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        int32_t x = 0, y = 0, w = c.size, h = 64;
        TpTransformLayerTool::growCanvasBounds(x, y, w, h);
        EXPECT_EQ(x, c.at);
        EXPECT_EQ(w, c.grown);
        EXPECT_EQ(y, -512);
        EXPECT_EQ(h, 64 + 1024);
    }
}

TEST(TransformLayerEdit, TheCommitFiltersFollowTheFinalScale) {
    struct Case {
        float scale;
        int32_t first, second;
    };
    // The boundary values fix which side they belong to: 0.5 still gives a first filter of 1, with
    // 2 seen below it at 0.4, while 2.0 already gives a second filter of 2.
    const Case cases[] = {{0.4f, 2, 1}, {1.5f, 1, 1}, {3.0f, 1, 2}, {0.5f, 1, 1}, {2.0f, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        int32_t first = 0, second = 0;
        TpTransformLayerTool::commitFilters(c.scale, first, second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// While a scale runs the value label shows across the view: 21 pixels below
// its top, or with its bottom 19 pixels above the view's bottom while the
// tools sit in the upper half of the window.
TEST_F(TransformLayerToolTest, TheValueLabelMovesDownWhileTheToolsSitInTheUpperHalf) {
    paintBar(canvas.stack);
    TpActionHooks& hooks = actionHooks();
    // The hook is global, so the one found here is kept and put back at the end.
    const auto saved = hooks.toolsInUpperHalf;
    for (const bool toolsAbove : {false, true}) {
        SCOPED_TRACE(toolsAbove ? "tools in the upper half" : "tools below");
        // The plus turns each lambda into a plain function pointer, giving both arms of the
        // conditional the same type.
        hooks.toolsInUpperHalf =
            toolsAbove ? +[](int32_t) { return true; } : +[](int32_t) { return false; };
        tools().setCurrentTool(TpTransformLayerTool::kId);
        TpSketchToolManager& manager = TpSketchToolManager::instance();
        const TpPenEvent start = penAtCanvas(30.0f, 32.0f, 0.5f);
        manager.penMove.emit(
            TpPenEvent(start.pixelX() - 10.0f, start.pixelY(), 0.0f, 0u, TpPenEvent::Pen));
        manager.penMove.emit(TpPenEvent(start.pixelX(), start.pixelY(), 0.0f, 0u, TpPenEvent::Pen));
        manager.penDown.emit(start);
        manager.penDrag.emit(penAtCanvas(60.0f, 32.0f, 0.5f));
        // The label is looked up while the pen is still down, since it belongs to the running
        // scale.
        ilImage* label = TpCanvasLabel::image();
        ASSERT_NE(label, nullptr);
        bool found = false;
        for (const TpLSVBase::Overlay& o : canvas.view->overlays()) {
            if (o.image.get() != label)
                continue;
            found = true;
            // Overlay y counts upward from the bottom of the view to the lower edge of the image.
            // A label 20 pixels high sits at 300 - 21 - 20 = 259, its top 21 pixels below the top
            // of the view.
            EXPECT_EQ(o.position.y, toolsAbove ? 19 : 300 - 21 - label->getHeight());
            EXPECT_EQ(o.position.x, 200 - label->getWidth() / 2);
        }
        EXPECT_TRUE(found) << "the label is not shown";
        manager.penUp.emit(penAtCanvas(60.0f, 32.0f, 0.5f));
        tools().setCurrentTool(0);
    }
    hooks.toolsInUpperHalf = saved;
}
