// The shape tools and the smooth tool with the brush that paints for them:
// what a finished shape leaves in the layer, its one undo step, and the
// steady-stroke flag as strokes begin.

#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpShapeTools.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolCommands.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/Platform/Window/Messages.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using brushtest::BrushCanvas;

namespace {

using ShapePixel = std::pair<int32_t, int32_t>;

constexpr uint32_t kShapeShift = TpPenEvent::ShiftModifier;
constexpr uint32_t kShapeCtrl = TpPenEvent::ControlModifier;

// The service functions below capture nothing, so the view size and the redraw boxes reach them
// through these globals.
int32_t gShapeViewWidth = 0, gShapeViewHeight = 0;
std::vector<ImageBox> gShapeRedraws;

// The services the program fills, over the test's canvas; the shape mode
// chosen as its command does, the pen going down, along and up as the
// canvas view hands it on.
class ShapeStrokes {
public:
    // The canvas member is built first, so the tools are registered and the paint manager has its
    // stack before the services are filled in.
    ShapeStrokes(int32_t width, int32_t height) : canvas(width, height) {
        gShapeViewWidth = width;
        gShapeViewHeight = height;
        gShapeRedraws.clear();
        TpToolServices& services = toolServices();
        services.currentBrushParameters = [] { return &currentBrushParameters(); };
        services.setSteadyStroke = &setSteadyStrokeFlag;
        services.viewSize = [](int32_t& w, int32_t& h) {
            w = gShapeViewWidth;
            h = gShapeViewHeight;
            return true;
        };
        services.invalidateViewBox = [](const ImageBox& box) { gShapeRedraws.push_back(box); };
        // Given the table after the test's own entries are set.
        installShapeToolServices(services);
        // A radius of 1 keeps outlines thin, so points a few pixels beside them can be expected
        // clear.
        brushtest::useRedBrush(1.0f, 1.0f);
    }
    // The canvas is a member and goes after this body, so free drawing is chosen again while the
    // tools, the services and the layer are still there. The steady flag is cleared last, as a
    // test may have chosen the smooth tool.
    ~ShapeStrokes() {
        (void)runToolCommand(tools(), TpToolCommand::kFreeDrawing);
        toolServices() = TpToolServices();
        setSteadyStrokeFlag(false);
    }

    static TpSketchToolManager& tools() { return TpSketchToolManager::instance(); }
    // A failed ASSERT leaves this helper but not the test that called it; the test carries on and
    // fails in its later checks as well.
    static void choose(int32_t command) { ASSERT_TRUE(runToolCommand(tools(), command)); }
    // The pen goes down on the first point and is then dragged over the whole path, that point
    // included. The release has its own position, so a test can tell whether a shape follows the
    // last drag or the release.
    static void drag(std::vector<std::pair<float, float>> path, uint32_t modifiers,
                     std::pair<float, float> up) {
        ASSERT_TRUE(shapeToolPenDown(tools(), event(path.front(), modifiers)));
        for (const auto& p : path)
            ASSERT_TRUE(shapeToolPenDrag(tools(), event(p, modifiers)));
        tools().penUp.emit(event(up, modifiers));
    }
    static TpPenEvent event(std::pair<float, float> p, uint32_t modifiers) {
        return TpPenEvent(p.first, p.second, 1.0f, modifiers, TpPenEvent::Mouse);
    }

    // Looks at alpha alone, so it tells painted from empty but says nothing about colour.
    void expectPainted(const std::vector<ShapePixel>& painted,
                       const std::vector<ShapePixel>& clear) const {
        for (const auto& [x, y] : painted)
            EXPECT_NE(canvas.alphaAt(x, y), 0) << "painted " << x << ", " << y;
        for (const auto& [x, y] : clear)
            EXPECT_EQ(canvas.alphaAt(x, y), 0) << "clear " << x << ", " << y;
    }

    BrushCanvas canvas;
};

} // namespace

// With Shift alone the drag of 30 by 15 is squared to 30 by 30, ending at (40, 40); with Ctrl as
// well it stays 30 by 15 and ends at (40, 25). The oval has its centre at the down point (40, 30),
// and the last drag to (60, 40) gives half-axes of 20 and 10, hence the touching points (60, 30)
// and (40, 40).
TEST(TpShapeStrokes, FinishedShapesArePaintedWithTheBrush) {
    struct Case {
        const char* name;
        int32_t command;
        uint32_t modifiers;
        std::vector<std::pair<float, float>> path;
        std::pair<float, float> up;
        std::vector<ShapePixel> painted, clear;
    };
    const Case cases[] = {
        // The release corner is squared too: the square reaches y = 40.
        {"rectangle, Shift alone",
         TpToolCommand::kRectangle,
         kShapeShift,
         {{10, 10}, {40, 25}},
         {40, 25},
         {{10, 10}, {10, 40}, {40, 40}, {40, 10}, {25, 40}, {40, 32}},
         {{25, 25}, {25, 20}, {45, 25}}},
        {"rectangle, Shift and Ctrl",
         TpToolCommand::kRectangle,
         kShapeShift | kShapeCtrl,
         {{10, 10}, {40, 25}},
         {40, 25},
         {{10, 10}, {10, 25}, {40, 25}, {40, 10}, {25, 25}},
         {{25, 18}, {10, 35}, {40, 40}}},
        // The release keeps the line level, wherever it ends.
        {"line, Shift",
         TpToolCommand::kLine,
         kShapeShift,
         {{10, 10}, {50, 14}},
         {50, 16},
         {{10, 10}, {30, 10}, {50, 10}},
         {{50, 16}, {50, 14}, {30, 13}}},
        // The oval goes through the last dragged corner, not the release.
        {"oval",
         TpToolCommand::kOval,
         0,
         {{40, 30}, {60, 40}},
         {70, 50},
         {{60, 30}, {20, 30}, {40, 40}, {40, 20}},
         {{40, 30}, {70, 30}, {40, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh canvas for each case, so paint from the shape before cannot satisfy a check.
        ShapeStrokes shapes(64, 64);
        ShapeStrokes::choose(c.command);
        // Choosing a shape leaves the brush as the current tool, since the brush does the
        // painting.
        EXPECT_TRUE(shapes.tools().isCurrentTool(TpSketchToolManager::kBrushTool));
        ShapeStrokes::drag(c.path, c.modifiers, c.up);
        shapes.expectPainted(c.painted, c.clear);
        // After the release no tool may still count itself as drawing.
        EXPECT_EQ(shapes.tools().busyDrawingTool(), nullptr);
    }
}

TEST(TpShapeStrokes, APolylinePaintsItsVerticesInOrder) {
    ShapeStrokes shapes(64, 64);
    ShapeStrokes::choose(TpToolCommand::kPolyline);
    // Each vertex is a tap, down and up on the same spot with no drag between. No clock is set
    // here, so the vertices are 40 pixels apart.
    for (const auto& vertex : {std::pair<float, float>{10, 10}, {50, 10}, {50, 50}}) {
        ASSERT_TRUE(shapeToolPenDown(ShapeStrokes::tools(), ShapeStrokes::event(vertex, 0)));
        ShapeStrokes::tools().penUp.emit(ShapeStrokes::event(vertex, 0));
    }
    // Nothing is painted before the Enter key finishes it.
    shapes.expectPainted({}, {{30, 10}, {50, 30}});
    ShapeStrokes::tools().commitCropAndPolyline();
    // (30, 10) and (50, 30) are the middles of the two sides. (30, 30) is the middle of the way
    // back from the last vertex to the first, so the shape must stay open.
    shapes.expectPainted({{30, 10}, {50, 30}, {10, 10}, {50, 50}}, {{30, 30}, {10, 50}});
}

TEST(TpShapeStrokes, AQuickSecondTapPaintsTheFirstVertexAsADot) {
    ShapeStrokes shapes(64, 64);
    // The virtual clock fixes the time between the taps, so the result does not depend on how fast
    // the test runs.
    platUseVirtualClock(true, 9000);
    ShapeStrokes::choose(TpToolCommand::kPolyline);
    for (const auto& tap : {std::pair<float, float>{30, 30}, {36, 36}}) {
        ASSERT_TRUE(shapeToolPenDown(ShapeStrokes::tools(), ShapeStrokes::event(tap, 0)));
        ShapeStrokes::tools().penUp.emit(ShapeStrokes::event(tap, 0));
        // Puts the second tap 300 after the first on the virtual clock.
        platAdvanceVirtualClock(300);
    }
    platUseVirtualClock(false);
    // No commit is sent: the second tap itself finishes the polyline. (36, 36) is that tap and
    // (33, 33) lies halfway to it, so a line between the two would show; (30, 34) bounds the dot's
    // size.
    shapes.expectPainted({{30, 30}}, {{36, 36}, {33, 33}, {30, 34}});
}

TEST(TpShapeStrokes, AShapeOffTheVisibleCanvasIsPaintedWholeAsOneUndoStep) {
    ShapeStrokes shapes(64, 64);
    PaintManager& paint = thePaintManager();
    (void)initPntUndoDatabase(nullptr);
    PntUndoDatabase* undo = getUndoDatabase();
    ASSERT_NE(undo, nullptr);
    // Known display switches to begin with; the checks after the drag expect the same values back.
    paint.setStackDisplayMode(PaintManager::kCurrent, true, false);
    // BrushCanvas suspends undo, so it is let through here for the shape to be recorded; the old
    // state is kept for the end.
    const bool suspended = paint.setUndoSuspended(false);
    const int32_t recordsBefore = undo->count();

    ShapeStrokes::choose(TpToolCommand::kRectangle);
    ShapeStrokes::drag({{30, 30}, {90, 50}}, 0, {90, 50});
    // Its part on the canvas is painted; the display switches are as they
    // were, and the shape's box is redrawn.
    shapes.expectPainted({{30, 30}, {30, 50}, {63, 50}, {63, 30}, {45, 50}}, {{45, 40}});
    EXPECT_TRUE(paint.getStackHostDraws(PaintManager::kCurrent));
    EXPECT_FALSE(paint.getStackClearsDirty(PaintManager::kCurrent));
    ASSERT_FALSE(gShapeRedraws.empty());
    const ImageBox& box = gShapeRedraws.back();
    EXPECT_EQ(box.x, 30);
    EXPECT_EQ(box.y, 30);
    // Both edges count: 90 - 30 + 1 = 61 and 50 - 30 + 1 = 21. The box is not cut at the canvas
    // edge of 64.
    EXPECT_EQ(box.nx, 61);
    EXPECT_EQ(box.ny, 21);

    // All four sides go into one record, so a single undo has to clear the whole outline.
    ASSERT_EQ(undo->count(), recordsBefore + 1);
    ASSERT_TRUE(undo->records().back()->undo(nullptr));
    shapes.expectPainted({}, {{30, 30}, {30, 50}, {63, 50}, {63, 30}, {45, 50}});
    (void)paint.setUndoSuspended(suspended);
    // Leaves no record of this canvas for the tests that follow.
    paint.clearUndoHistory();
}

// The steady flag is taken when a stroke begins. The tool is switched in the middle of a stroke in
// both directions, and each time the open stroke keeps its mode while the next one takes the new
// one.
TEST(TpShapeStrokes, StrokesFollowTheSmoothToolAsTheyBegin) {
    ShapeStrokes shapes(64, 64);
    TpBrush& brush = shapes.canvas.brush();
    brush.beginStroke(10.0f, 10.0f, 0);
    ShapeStrokes::choose(TpToolCommand::kSteadyStroke);
    brush.continueStroke(20.0f, 10.0f, 1.0f);
    EXPECT_FALSE(brush.isSteadyStroke()) << "the stroke under way keeps its start";
    brush.endStroke();
    brush.beginStroke(10.0f, 30.0f, 0);
    EXPECT_TRUE(brush.isSteadyStroke());
    ShapeStrokes::choose(TpToolCommand::kFreeDrawing);
    EXPECT_TRUE(brush.isSteadyStroke());
    brush.endStroke();
    brush.beginStroke(10.0f, 50.0f, 0);
    EXPECT_FALSE(brush.isSteadyStroke());
    brush.endStroke();
}
