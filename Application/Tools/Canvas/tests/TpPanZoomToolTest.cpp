/*
 * Drives the pan/zoom tool with pen positions on a 400 x 300 view and checks the stack transform,
 * puck, cursor, label and recorded action that result. The tools live in the process-wide tool
 * manager and carry state from test to test, so the fixture resets tool, puck and view around each
 * one. Many tests call the tool's pen methods directly through dragFrom; those about overlays and
 * the close button emit the manager's signals with the tool made current or lent. A drag's meaning
 * is settled by the puck region under the pen at the press: 1 zooms, 2 pans, 3 turns, -1 closes.
 */
#include "Application/Tools/Canvas/TpCanvasLabel.h"
#include "Application/Tools/Canvas/TpCanvasTools.h"
#include "Application/Tools/Canvas/TpPanZoomPuck.h"
#include "Application/Tools/Canvas/TpPanZoomTool.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"

#include "CanvasToolsTestSupport.h"

#include "Application/Actions/TpPanZoomAction.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using canvastools::CanvasViewScope;
using canvastools::PictureScope;

namespace {

// Stand-ins for the tools the pan/zoom tool hands back to.
template <int Id> class StandInTool : public TpTool {
public:
    using TpTool::TpTool;
    int id() const override { return Id; }
    const char* name() const override { return "StandIn"; }
};
template <int Id> TpTool* makeStandIn(TpSketchToolManager* manager) {
    return new StandInTool<Id>(manager);
}

// The tools are made once for the process, on the manager's first use.
class CanvasToolsEnvironment : public testing::Environment {
public:
    // The factories have to be in place before the first call of the manager's instance(), which
    // is why this runs as a global environment ahead of the tests.
    void SetUp() override {
        registerCanvasTools();
        TpSketchToolManager::setToolFactory(0, &makeStandIn<0>);
        // Id 4 gets the real layer transform tool, as the close button must not lead back to it;
        // for ids 0 and 2 a bare id is enough.
        TpSketchToolManager::setToolFactory(4, [](TpSketchToolManager* manager) -> TpTool* {
            return new TpTransformLayerTool(manager);
        });
        TpSketchToolManager::setToolFactory(2, &makeStandIn<2>);
    }
};
// Registering in a static initialiser gets the environment in before the tests are run. GoogleTest
// owns the object and deletes it, so it must not be deleted here.
const testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new CanvasToolsEnvironment);

// The view and picture scopes are members, so they are built before SetUp and destroyed after
// TearDown; both can therefore count on a current canvas view.
class PanZoomToolTest : public testing::Test {
protected:
    void SetUp() override {
        tools().setCurrentTool(0);
        // Ends a press that an earlier test may have left open on the shared tool.
        tool().setInactive();
        canvastools::puckAtThePen(tool().puck());
        tool().puck().setRotateEnabled(false);
        // Set back on for each test, because lending the tool switches the close button off.
        tool().puck().setCloseEnabled(true);
        setTransform(1.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        if (tools().temporaryTool())
            tools().endTemporaryTool();
        tools().setCurrentTool(0);
        // Most tests drive the tool's pen directly, never activating it, so
        // no end of the tool takes away the puck a pen-up left shown.
        canvastools::puckAtThePen(tool().puck());
        canvasHooks().canRotateCanvas = nullptr;
    }

    static TpSketchToolManager& tools() { return TpSketchToolManager::instance(); }
    static TpPanZoomTool& tool() {
        auto* found = dynamic_cast<TpPanZoomTool*>(tools().findTool(TpPanZoomTool::kId));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    static CanvasTransform transform() {
        return *thePaintManager().getStackTransform(PaintManager::kCurrent);
    }
    // For a turned view, cx and cy give the point it turns about; an unturned view keeps them at
    // the origin, as the tool itself does.
    static void setTransform(float scale, float tx, float ty, float rotation = 0.0f,
                             float cx = 0.0f, float cy = 0.0f) {
        CanvasTransform t;
        t.reset();
        t.sx = t.sy = scale;
        t.tx = tx;
        t.ty = ty;
        t.rotation = rotation;
        t.cx = cx;
        t.cy = cy;
        t.update();
        thePaintManager().setStackTransform(t, PaintManager::kCurrent);
    }
    // The puck shown at the view's centre (200, 150), the pen then at the
    // offset, pressed there and dragged along the points.
    void dragFrom(float dx, float dy, std::initializer_list<std::pair<float, float>> moves) {
        TpPanZoomTool& t = tool();
        // With no press running, penDrag acts as a hover: this first one shows the puck, the next
        // moves the pen to the wanted region. The puck must start hidden with no offset, or its
        // centre would not be (200, 150).
        t.penDrag(200.0f, 150.0f);
        t.penDrag(200.0f + dx, 150.0f + dy);
        // The region read here decides the gesture. The pen stays down when this helper returns,
        // so callers can look at the running drag before they call penUp.
        t.penDown(200.0f + dx, 150.0f + dy);
        for (const auto& [x, y] : moves)
            t.penDrag(x, y);
    }

    // Declared before the canvas, so pictures can be loaded by name for as long as the canvas
    // exists.
    PictureScope pictures;
    CanvasViewScope canvas{400, 300};
};

} // namespace

TEST_F(PanZoomToolTest, ZoomDragsFixTheirAxisAfterTenPixelsAndStayInRange) {
    struct Case {
        const char* what;
        float startScale;
        std::initializer_list<std::pair<float, float>> moves;
        float scale;
    };
    // The expected scales follow 1.005 per pixel. While the axis is free both directions add up: 5
    // right and 5 up give 1.005^10 = 1.0511. One pixel further the axis is fixed and the other
    // direction drops out: 1.005^6 = 1.0304. The range is applied to the result: 29 x 1.647 would
    // be 47.8 and becomes 30, 0.06 / 1.647 would be 0.036 and becomes 0.05. Likewise 0.9946 x
    // 1.005 = 0.9996 is close enough to 1 to snap.
    const Case cases[] = {
        {"5 right and 5 up stays free", 1.0f, {{205, 155}}, 1.0511f},
        {"the next pixel fixes the axis", 1.0f, {{205, 155}, {206, 155}}, 1.0303f},
        {"upward fixes the vertical", 1.0f, {{205, 155}, {205, 162}}, 1.0616f},
        {"100 pixels", 1.0f, {{300, 150}}, 1.6466f},
        {"near 100 % snaps", 0.9946f, {{201, 150}}, 1.0f},
        {"above 30", 29.0f, {{300, 150}}, 30.0f},
        {"below 0.05", 0.06f, {{100, 150}}, 0.05f},
        {"a drag far beyond the range", 1.0f, {{1.0e7f, 150}}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setTransform(c.startScale, 0.0f, 0.0f);
        dragFrom(0.0f, 0.0f, c.moves);
        EXPECT_NEAR(transform().sx, c.scale, 1e-4f);
        EXPECT_EQ(transform().sx, transform().sy);
        tool().penUp(200.0f, 150.0f);
        // The pen-up leaves the puck shown, and the next case needs it hidden and without an
        // offset.
        canvastools::puckAtThePen(tool().puck());
    }
}

TEST_F(PanZoomToolTest, TheCanvasPointUnderThePenDownStaysPutWhileZooming) {
    setTransform(1.0f, -30.0f, 20.0f);
    float x = 200.0f, y = 150.0f;
    // Turns the view point into the canvas point below it, before the zoom changes the transform.
    transform().applyInverse(&x, &y);
    dragFrom(0.0f, 0.0f, {{250, 150}, {280, 150}});
    // 80 pixels give about 1.49; the check makes sure there was a real zoom for the point to stay
    // put under.
    ASSERT_GT(transform().sx, 1.4f);
    transform().apply(&x, &y);
    EXPECT_NEAR(x, 200.0f, 1.0f);
    EXPECT_NEAR(y, 150.0f, 1.0f);
    // The label shows the zoom while the drag runs, and goes with it.
    EXPECT_FALSE(TpCanvasLabel::text().isEmpty());
    tool().penUp(280.0f, 150.0f);
    EXPECT_TRUE(TpCanvasLabel::text().isEmpty());
}

TEST_F(PanZoomToolTest, PanningMovesTheCanvasWithThePenAlsoOnATurnedView) {
    struct Case {
        float rotation;
    };
    for (float rotation : {0.0f, 90.0f, 30.0f}) {
        SCOPED_TRACE(testing::Message() << "turned " << rotation);
        // Turned views turn about the view's centre, the same point the tool uses.
        setTransform(1.0f, 10.0f, -5.0f, rotation, rotation != 0.0f ? 200.0f : 0.0f,
                     rotation != 0.0f ? 150.0f : 0.0f);
        float x = 250.0f, y = 150.0f;
        // The canvas point under the coming press at (250, 150); after the drag by (40, -30) it
        // has to lie under the pen at (290, 120).
        transform().applyInverse(&x, &y);
        dragFrom(50.0f, 0.0f, {{270, 140}, {290, 120}});
        EXPECT_EQ(tool().puck().region(), 2);
        float mx = x, my = y;
        transform().apply(&mx, &my);
        // The tolerance leaves room for the translation being kept in whole pixels, which the
        // checks below ask for.
        EXPECT_NEAR(mx, 290.0f, 1.5f);
        EXPECT_NEAR(my, 120.0f, 1.5f);
        // Whole pixels.
        EXPECT_EQ(transform().tx, std::trunc(transform().tx));
        EXPECT_EQ(transform().ty, std::trunc(transform().ty));
        tool().penUp(290.0f, 120.0f);
        canvastools::puckAtThePen(tool().puck());
    }
}

TEST_F(PanZoomToolTest, TurnsSnapNearRightAnglesAndAnUnturnedViewKeepsItsCentreAtTheOrigin) {
    // Without this the area below the puck's centre reads as part of the zoom disc, and the press
    // would zoom.
    tool().puck().setRotateEnabled(true);
    struct Case {
        const char* what;
        float degrees; // the pen's turn about the view centre
        float rotation;
        float cx;
    };
    const Case cases[] = {
        {"3 degrees snaps to 5", 3.0f, 5.0f, 200.0f},
        {"2.4 degrees snaps to 0", 2.4f, 0.0f, 0.0f},
        {"12 degrees stays", 12.0f, 12.0f, 200.0f},
        // Turns are not brought back below 360 until they reach it.
        {"-40 degrees reads 320", -40.0f, 320.0f, 200.0f},
        {"88 degrees snaps to 90", 88.0f, 90.0f, 200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setTransform(1.0f, 0.0f, 0.0f);
        // Pressed 30 pixels below the centre, on the turning cap; the pen
        // then goes round the centre clockwise by the degrees.
        const double a = (180.0 - double(c.degrees)) * M_PI / 180.0;
        // The angle counts from straight above the centre toward the right, so the sine gives x
        // and the cosine y. For 3 degrees a is 177 and the pen goes to about (201.6, 120.04); the
        // turn of 3 then snaps to 5.
        const float x = 200.0f + float(30.0 * std::sin(a));
        const float y = 150.0f + float(30.0 * std::cos(a));
        dragFrom(0.0f, -30.0f, {{x, y}});
        EXPECT_EQ(tool().puck().region(), 3);
        EXPECT_NEAR(transform().rotation, c.rotation, 0.01f);
        // A turn that snaps back to 0 also puts the centre back at the origin instead of leaving
        // it at (200, 150).
        EXPECT_EQ(transform().cx, c.cx);
        EXPECT_EQ(transform().cy, c.cx == 0.0f ? 0.0f : 150.0f);
        // The marker sits on the view's centre while the turn runs.
        ASSERT_NE(tool().rotationMarker(), nullptr);
        tool().penUp(x, y);
        EXPECT_EQ(tool().rotationMarker(), nullptr);
        canvastools::puckAtThePen(tool().puck());
    }
}

TEST_F(PanZoomToolTest, NearTheViewCentreTheAngleIsZero) {
    tool().puck().setRotateEnabled(true);
    // From straight below (180 degrees) to the centre itself (0 degrees).
    dragFrom(0.0f, -30.0f, {{201.0f, 152.0f}});
    EXPECT_NEAR(transform().rotation, 180.0f, 0.01f);
    // So close to the centre a tiny pen move would swing the angle widely. (203, 153) is about 4.2
    // pixels away and still reads 0; 6 pixels away the direction counts.
    EXPECT_EQ(tool().angleAt(203.0f, 153.0f), 0.0f);
    EXPECT_NEAR(tool().angleAt(206.0f, 150.0f), 90.0f, 0.001f);
    tool().penUp(201.0f, 152.0f);
}

TEST_F(PanZoomToolTest, APenDownBeforeThePuckShowedStartsNothingAndShowsItAtPenUp) {
    // No hover came first, so there is no region to choose a gesture by: the tool becomes active,
    // yet the drag below changes nothing.
    tool().penDown(120.0f, 80.0f);
    EXPECT_TRUE(tool().isActive());
    EXPECT_FALSE(tool().puck().isShown());
    tool().penDrag(150.0f, 100.0f);
    EXPECT_EQ(transform().sx, 1.0f);
    EXPECT_EQ(transform().tx, 0.0f);
    tool().penUp(150.0f, 100.0f);
    EXPECT_FALSE(tool().isActive());
    ASSERT_TRUE(tool().puck().isShown());
    // With no offset kept, the puck appears centred on the pen.
    EXPECT_EQ(tool().puck().centreX(), 150);
    EXPECT_EQ(tool().puck().centreY(), 100);
}

TEST_F(PanZoomToolTest, TheCursorFollowsTheRegionOnlyWhileDragging) {
    tool().puck().setRotateEnabled(true);
    struct Case {
        float dy;
        int32_t cursor;
    };
    const Case cases[] = {{0.0f, TpCanvasCursor::Zoom},
                          {50.0f, TpCanvasCursor::Pan},
                          {-30.0f, TpCanvasCursor::Rotate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dy " << c.dy);
        // No moves: the press alone has to change the cursor.
        dragFrom(0.0f, c.dy, {});
        EXPECT_EQ(canvas.controller.cursorKind(), c.cursor);
        tool().penUp(200.0f, 150.0f + c.dy);
        EXPECT_EQ(canvas.controller.cursorKind(), TpCanvasCursor::Arrow);
        canvastools::puckAtThePen(tool().puck());
    }
}

TEST_F(PanZoomToolTest, AfterAHoverOverAnOverlayAPenDownRecordsNothing) {
    tools().setCurrentTool(TpPanZoomTool::kId);
    ASSERT_NE(tool().action(), nullptr);
    // One event serves as hover and press alike; the signal that carries it decides which it is.
    const TpPenEvent hover(200, 150, 0.0f, 0u, TpPenEvent::Pen);
    tools().penMove.emit(hover);
    EXPECT_TRUE(tool().puck().isShown());
    EXPECT_EQ(tool().puck().region(), 1);
    // Over an overlay the puck stays where it is but reads region 0, and a press in region 0
    // starts no gesture.
    tools().penMoveOverOverlay.emit(hover);
    EXPECT_EQ(tool().puck().region(), 0);
    // Counted after the hover, so just the press that follows can add to it.
    const size_t recorded = tool().action()->events().size();
    tools().penDown.emit(hover);
    EXPECT_FALSE(tool().isActive());
    EXPECT_EQ(tool().action()->events().size(), recorded);
    // Back over the canvas the puck reacts again and a press zooms.
    tools().penMove.emit(hover);
    EXPECT_EQ(tool().puck().region(), 1);
    tools().penDown.emit(hover);
    EXPECT_TRUE(tool().isActive());
    // Asks for at least two new events from the move back over the canvas and the press together.
    EXPECT_GT(tool().action()->events().size(), recorded + 1);
    tools().penUp.emit(hover);
    EXPECT_FALSE(tool().isActive());
}

TEST_F(PanZoomToolTest, TheCloseButtonLeavesForTheToolBelowOrTheBrush) {
    struct Case {
        const char* what;
        int previous; // made current before the pan/zoom tool; -1 lends it
        int after;
    };
    // Closing goes back to the tool used before, whether it was covered by a lent tool or
    // replaced. The layer transform is the exception: from there it goes to tool 0.
    const Case cases[] = {
        {"lent over the selection", -1, 2},
        {"after the selection", 2, 2},
        {"after the layer transform", 4, 0},
    };
    const TpPenEvent hover(200, 150, 0.0f, 0u, TpPenEvent::Pen);
    // 45 pixels right of and above the puck's centre at (200, 150), the middle of the close
    // button.
    const TpPenEvent onClose(245, 195, 0.0f, 0u, TpPenEvent::Pen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing through tool 0 keeps the tool left by the previous case from counting as the
        // previous one here.
        tools().setCurrentTool(0);
        tools().setCurrentTool(c.previous >= 0 ? c.previous : 2);
        if (c.previous >= 0) {
            tools().setCurrentTool(TpPanZoomTool::kId);
            EXPECT_TRUE(tool().puck().closeEnabled());
        } else {
            tools().beginTemporaryTool(TpPanZoomTool::kId);
            // A lent tool ends with its key: its close button is not live
            // unless asked for.
            EXPECT_FALSE(tool().puck().closeEnabled());
            tool().puck().setCloseEnabled(true);
        }
        // The puck has to appear at the first position before the pen goes to the button; shown
        // first at the second one, it would have its centre there.
        tools().penMove.emit(hover);
        tools().penMove.emit(onClose);
        ASSERT_EQ(tool().puck().region(), -1);
        // The press is enough to leave, no pen-up follows. Afterwards the tool must have let go of
        // both the pen signals and its action.
        tools().penDown.emit(onClose);
        EXPECT_EQ(tools().temporaryTool(), nullptr);
        ASSERT_NE(tools().currentTool(), nullptr);
        EXPECT_EQ(tools().currentTool()->id(), c.after);
        EXPECT_FALSE(tool().isConnected());
        EXPECT_EQ(tool().action(), nullptr);
    }
}

TEST_F(PanZoomToolTest, TheZoomLabelShowsThePercentageWithOneDecimal) {
    ktNumberFormat format;
    format.decimals = 1;
    // The expected number comes from the same formatter, so the comparison with the label holds
    // whatever decimal separator is in force.
    const std::u16string number = format.format(150.0).asWChar();
    EXPECT_EQ(std::u16string(TpPanZoomTool::zoomLabelText(1.5).asWChar()), number + u"% (Zoom)");
    // In the C locale the separator is a point.
    EXPECT_EQ(number, u"150.0");
    // 0.05f is not exactly 0.05, so the percentage has to be rounded to its one decimal.
    EXPECT_EQ(std::u16string(TpPanZoomTool::zoomLabelText(0.05f).asWChar()), u"5.0% (Zoom)");
}

TEST_F(PanZoomToolTest, TheRotationMarkerIsTwoDiscsAndTwoRings) {
    ilImageRef marker = TpPanZoomTool::makeRotationMarker();
    ASSERT_TRUE(marker);
    ASSERT_EQ(marker->getWidth(), 16);
    ASSERT_EQ(marker->getHeight(), 16);
    std::vector<uint32_t> pixels(16 * 16);
    marker->readRegion(0, 0, 0, 16, 16, 1, pixels.data(), 0, 0, 0, 16, 16, 1, nullptr);
    // Along the row through the centre (8, 8): black core, white disc, gap,
    // white ring, black ring; the corner stays clear.
    const auto at = [&](int x, int y) { return pixels[size_t(y) * 16 + size_t(x)]; };
    // Sums the three colour bytes, at most 765, so their order within the pixel does not matter;
    // the top byte is alpha.
    const auto bright = [](uint32_t p) {
        return int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF);
    };
    const auto alpha = [](uint32_t p) { return int(p >> 24); };
    EXPECT_EQ(alpha(at(0, 0)), 0);
    EXPECT_GT(alpha(at(8, 8)), 200);
    EXPECT_LT(bright(at(8, 8)), 100);  // the black core
    EXPECT_GT(bright(at(10, 8)), 600); // the white disc (radius 3)
    // Four pixels from the centre lies between the disc's radius of 3 and the white ring's 5.5.
    EXPECT_LT(alpha(at(12, 8)), 100);  // between disc and rings
    EXPECT_GT(bright(at(13, 8)), 300); // the white ring (5.5)
    EXPECT_GT(alpha(at(15, 8)), 100);  // the black ring (7)
    EXPECT_LT(bright(at(15, 8)), 200);
}
