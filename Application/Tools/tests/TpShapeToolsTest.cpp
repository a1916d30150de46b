/*
 * Puts the line, rectangle, oval, polyline and smooth tools through pen events and tool commands
 * without painting anything. Tests press, drag and release on a tool or through the manager's
 * signals, then compare the outline from shapePoints, the busy state and the number of commits. A
 * commit is counted when the brush parameters are looked up, and the lookup returns null, so it
 * stops there. Canvas, symmetry flags, clock and services are shared state, which the fixture or
 * the test sets before use.
 */
#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/TpLineTool.h"
#include "Application/Tools/TpOvalTool.h"
#include "Application/Tools/TpPolylineTool.h"
#include "Application/Tools/TpRectangleTool.h"
#include "Application/Tools/TpShapeTools.h"
#include "Application/Tools/TpSmoothTool.h"
#include "Application/Tools/TpToolCommands.h"

#include "ToolTestSupport.h"

#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ToolTestSupport;

namespace {

constexpr uint32_t kShift = TpPenEvent::ShiftModifier;
constexpr uint32_t kCtrl = TpPenEvent::ControlModifier;

// Uses the mouse as device, so the one-pixel filter for pen drags does not swallow small moves in
// tests that are not about it.
TpPenEvent mouseAt(float x, float y, uint32_t modifiers = 0) {
    return TpPenEvent(x, y, 1.0f, modifiers, TpPenEvent::Mouse);
}

// Flattens the outline to x, y, x, y, so a count of 4 gives 8 floats. A tool without an outline
// returns null, which becomes an empty vector.
std::vector<float> pointsOf(TpShapeTool& tool, bool* closed = nullptr) {
    int32_t count = -1;
    bool isClosed = false;
    const std::unique_ptr<float[]> points = tool.shapePoints(count, isClosed);
    if (closed)
        *closed = isClosed;
    if (!points)
        return {};
    return std::vector<float>(points.get(), points.get() + 2 * count);
}

// The oval, with what its pen-up sets up for the outline seen as the
// outline is asked for.
class OvalProbe : public TpOvalTool {
public:
    using TpOvalTool::TpOvalTool;
    // The count is noted even when there is no outline, but a start only when there are points.
    // seenStarts can therefore be shorter than seenCounts, and a test looks at the last entry of
    // each.
    std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) override {
        std::unique_ptr<float[]> points = TpOvalTool::shapePoints(count, closed);
        seenCounts.push_back(count);
        if (points && count > 0)
            seenStarts.push_back({points[0], points[1]});
        return points;
    }
    std::vector<int32_t> seenCounts;
    std::vector<TpViewPoint> seenStarts;
};

TpTool* makeOvalProbe(TpSketchToolManager* manager) {
    return new OvalProbe(manager);
}

// The paint a shape asks for: the brush lookup happens once per commit.
// No brush is given, so nothing is painted.
int gCommits = 0;
// Follows the setSteadyStroke service, so a test can see whether the smooth tool has switched
// steadying on or off.
bool gSteady = false;

class ShapeTools : public ToolManagerFixture {
protected:
    // The oval's factory is set after registerShapeTools, so the probe takes the place of the
    // ordinary oval. The clock is virtual and starts at 5000 ms, which lets the double-tap tests
    // choose exact delays.
    void SetUp() override {
        ToolManagerFixture::SetUp();
        registerShapeTools();
        TpSketchToolManager::setToolFactory(TpOvalTool::kId, &makeOvalProbe);
        gCommits = 0;
        gSteady = false;
        TpToolServices& services = toolServices();
        // Runs once per commit. Returning null ends the commit before any paint, so counting needs
        // no brush.
        services.currentBrushParameters = []() -> const TpBrushParameters* {
            ++gCommits;
            return nullptr;
        };
        services.setSteadyStroke = [](bool on) { gSteady = on; };
        // Matches the 100 x 100 canvas the tests create, so the view covers it exactly.
        services.viewSize = [](int32_t& w, int32_t& h) {
            w = h = 100;
            return true;
        };
        services.redrawWholeView = [] {};
        services.invalidateViewBox = [](const ImageBox&) {};
        installShapeToolServices(services);
        platUseVirtualClock(true, 5000);
    }
    // The virtual clock and the two symmetry flags are global, so leaving them set would change
    // the tests that follow.
    void TearDown() override {
        platUseVirtualClock(false);
        symmetryMirrorX = symmetryMirrorY = false;
        ToolManagerFixture::TearDown();
    }

    // The type may be a base class, as TpShapeToolBase for a table of different tools, or the
    // probe. The tool belongs to the manager, so the reference is valid only as long as that
    // manager.
    template <class Tool> Tool& activeTool(TestToolManager& tools, int id) {
        auto* tool = dynamic_cast<Tool*>(tools.findTool(id));
        EXPECT_NE(tool, nullptr);
        (void)tool->activate();
        return *tool;
    }
};

} // namespace

TEST_F(ShapeTools, DragsShapeThePreviewWithTheirModifiers) {
    // The drag covers 20 across and 8 down. The square takes the longer side, so its far corner is
    // (30, 30) and not (30, 18). The snapped line keeps x = 30 and takes the start's y, ending at
    // (30, 10).
    struct Case {
        const char* name;
        int tool;
        uint32_t modifiers;
        std::vector<float> points;
        bool closed;
    };
    // Down at (10, 10), dragged to (30, 18).
    const Case cases[] = {
        {"rectangle, Shift alone is a square",
         TpRectangleTool::kId,
         kShift,
         {10, 10, 10, 30, 30, 30, 30, 10},
         true},
        {"rectangle, Shift and Ctrl stay free",
         TpRectangleTool::kId,
         kShift | kCtrl,
         {10, 10, 10, 18, 30, 18, 30, 10},
         true},
        {"rectangle, no key", TpRectangleTool::kId, 0, {10, 10, 10, 18, 30, 18, 30, 10}, true},
        {"line, Shift and Ctrl still snap",
         TpLineTool::kId,
         kShift | kCtrl,
         {10, 10, 30, 10},
         false},
        {"line, no key", TpLineTool::kId, 0, {10, 10, 30, 18}, false},
    };
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& tool = activeTool<TpShapeToolBase>(tools, c.tool);
        EXPECT_EQ(TpShapeTool::activeShapeTool(), &tool);
        tool.handlePenDown(mouseAt(10, 10, c.modifiers));
        tool.handlePenDrag(mouseAt(30, 18, c.modifiers));
        // Starts as the opposite of the expected value, so the comparison below passes only if the
        // call really wrote it.
        bool closed = !c.closed;
        EXPECT_EQ(pointsOf(tool, &closed), c.points);
        EXPECT_EQ(closed, c.closed);
        (void)tool.deactivate();
        EXPECT_EQ(TpShapeTool::activeShapeTool(), nullptr);
    }
}

TEST_F(ShapeTools, PenDragsUnderAPixelAreFilteredMouseDragsAreNot) {
    struct Case {
        const char* name;
        uint32_t device;
        float toX, toY;
        std::vector<float> points;
    };
    // One axis reaching a full pixel is enough: (11, 10.5) is accepted whole, including the half
    // pixel in y. Moves of 0.6 and 0.9 are both under the limit, so the pen's line stays at its
    // start.
    const Case cases[] = {
        {"pen, under a pixel both ways", TpPenEvent::Pen, 10.6f, 10.9f, {10, 10, 10, 10}},
        {"pen, a pixel in x", TpPenEvent::Pen, 11.0f, 10.5f, {10, 10, 11, 10.5f}},
        {"mouse, under a pixel", TpPenEvent::Mouse, 10.6f, 10.9f, {10, 10, 10.6f, 10.9f}},
    };
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    auto& line = activeTool<TpLineTool>(tools, TpLineTool::kId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no pen-up between the cases; each pen-down starts the line anew at (10, 10).
        line.handlePenDown(TpPenEvent(10.0f, 10.0f, 1.0f, 0u, c.device));
        line.handlePenDrag(TpPenEvent(c.toX, c.toY, 1.0f, 0u, c.device));
        EXPECT_EQ(pointsOf(line), c.points);
    }
}

// The refusal happens at pen-down, so the drag and the release that follow must not start a shape
// or commit one either.
TEST_F(ShapeTools, LockedOrHiddenLayersTakeNoShape) {
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "hidden");
        CurrentCanvas canvas(100, 100);
        PaintManager& paint = thePaintManager();
        if (locked)
            paint.setLayerLocked(true, PaintManager::kCurrent, PaintManager::kCurrent);
        else
            paint.setLayerVisible(false, PaintManager::kCurrent, PaintManager::kCurrent, 0);
        TestToolManager tools;
        auto& rectangle = activeTool<TpRectangleTool>(tools, TpRectangleTool::kId);
        rectangle.handlePenDown(mouseAt(10, 10));
        rectangle.handlePenDrag(mouseAt(30, 30));
        rectangle.handlePenUp(mouseAt(30, 30));
        EXPECT_FALSE(rectangle.isBusy());
        // Four corners at the origin are the rectangle's untouched state, showing that neither the
        // press at (10, 10) nor the drag was taken up.
        EXPECT_EQ(pointsOf(rectangle), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(gCommits, 0);
    }
}

TEST_F(ShapeTools, TheOvalRunsEveryTwoDegreesAboutItsCentre) {
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    auto& oval = activeTool<TpOvalTool>(tools, TpOvalTool::kId);
    // The press sets the centre and the drag the radii, here 50 - 20 = 30 across and 52 - 40 = 12
    // down. Dragging to the left still gives a positive radius.
    oval.handlePenDown(mouseAt(50, 40));
    oval.handlePenDrag(mouseAt(20, 52));
    bool closed = false;
    const std::vector<float> points = pointsOf(oval, &closed);
    EXPECT_TRUE(closed);
    // Steps of two degrees from 0 to 360 inclusive make 181 points, so the last one repeats the
    // first.
    ASSERT_EQ(points.size(), 2u * 181u);
    for (int i = 0; i < 181; ++i) {
        SCOPED_TRACE(i);
        // Two degrees per index, turned into radians. Index 45 is 90 degrees, which gives the
        // point (50, 52).
        const double angle = 2 * i * 0.01745329251994;
        EXPECT_FLOAT_EQ(points[2 * i], float(50.0 + 30.0 * std::cos(angle)));
        EXPECT_FLOAT_EQ(points[2 * i + 1], float(40.0 + 12.0 * std::sin(angle)));
    }
    // Flat ovals have no outline.
    for (const TpViewPoint& end : {TpViewPoint{50, 70}, TpViewPoint{80, 40}}) {
        // With the centre at (50, 40), the end (50, 70) leaves no width and (80, 40) no height.
        // Either zero radius is enough for an empty outline.
        oval.handlePenDrag(mouseAt(end.x, end.y));
        EXPECT_TRUE(pointsOf(oval).empty());
    }
}

// The canvas is 100 x 100 with the view on it unturned, so layer and view
// pixels agree: the mirror in y (across the horizontal midline) cuts at
// y = 50, the mirror in x at x = 50.
TEST_F(ShapeTools, UnderAMirrorTheOvalStartsInsideItsHalf) {
    // The start is the first two-degree step that lies inside the half and on the canvas. With
    // centre x = 90 and radius 20, x is exactly 100 at 60 degrees, still off the canvas, and about
    // 99.4 at 62. In the left half, x is 50 at 0 degrees, on the axis itself, so the start moves
    // to 2.
    struct Case {
        const char* name;
        bool mirrorX, mirrorY;
        TpViewPoint centre, corner;
        int startDegrees; ///< -1: nothing inside the half
    };
    const Case cases[] = {
        {"no mirror", false, false, {90, 30}, {110, 40}, 0},
        {"wholly inside the half under the midline", false, true, {50, 20}, {70, 30}, 0},
        // At 0 degrees the outline lies off the canvas, back on it after 60.
        {"off the canvas at first", false, true, {90, 30}, {110, 40}, 62},
        // The half above begins strictly above the midline.
        {"centre on the midline", false, true, {50, 50}, {70, 60}, 2},
        {"left half", true, false, {30, 30}, {50, 40}, 2},
        {"right half", true, false, {70, 30}, {90, 40}, 0},
        {"both mirrors", true, true, {30, 30}, {50, 40}, 2},
        {"wholly off its half", false, true, {50, 75}, {250, 275}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentCanvas canvas(100, 100);
        // An unscaled, unshifted view keeps layer and view pixels equal, which the expected angles
        // rely on.
        CurrentCanvas::setView(1.0f, 0.0f, 0.0f);
        TestToolManager tools;
        auto& oval = activeTool<OvalProbe>(tools, TpOvalTool::kId);
        symmetryMirrorX = c.mirrorX;
        symmetryMirrorY = c.mirrorY;
        gCommits = 0;
        oval.handlePenDown(mouseAt(c.centre.x, c.centre.y));
        oval.handlePenDrag(mouseAt(c.corner.x, c.corner.y));
        // The release point is far from the drag's corner on purpose. The radii expected below
        // come from the drag, so the release must not reshape the oval.
        oval.handlePenUp(mouseAt(1, 1));
        ASSERT_FALSE(oval.seenCounts.empty());
        // In the last case both radii are 200 around (50, 75), while the farthest canvas corner is
        // only about 90 away. No point can lie on the canvas, so the outline is empty and nothing
        // is committed.
        if (c.startDegrees < 0) {
            EXPECT_EQ(oval.seenCounts.back(), 0);
            EXPECT_EQ(gCommits, 0);
            continue;
        }
        // Moving the start does not shorten the outline: it still has 181 points, only beginning
        // at another angle.
        EXPECT_EQ(oval.seenCounts.back(), 181);
        EXPECT_EQ(gCommits, 1);
        const double angle = c.startDegrees * 0.01745329251994;
        // The absolute value makes the radius independent of the side to which the corner was
        // dragged.
        const float rx = std::fabs(c.corner.x - c.centre.x),
                    ry = std::fabs(c.corner.y - c.centre.y);
        ASSERT_FALSE(oval.seenStarts.empty());
        EXPECT_FLOAT_EQ(oval.seenStarts.back().x, float(c.centre.x + rx * std::cos(angle)));
        EXPECT_FLOAT_EQ(oval.seenStarts.back().y, float(c.centre.y + ry * std::sin(angle)));
        EXPECT_FALSE(oval.isBusy());
    }
}

TEST_F(ShapeTools, ASecondTapSoonAndNearFinishesThePolyline) {
    // The second tap has to be both soon and near. The first case meets both limits, and the other
    // two each break one of them: 500 ms is too late, and 10 pixels is too far where 9 still
    // passes.
    struct Case {
        const char* name;
        uint64_t delayMs;
        TpViewPoint second;
        bool finishes;
    };
    const Case cases[] = {
        {"0.3 s, 9 pixels away: a dot", 300, {29, 21}, true},
        {"0.5 s later: a vertex", 500, {29, 21}, false},
        {"0.3 s, 10 pixels away: a vertex", 300, {30, 20}, false},
    };
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& polyline = activeTool<TpPolylineTool>(tools, TpPolylineTool::kId);
        gCommits = 0;
        polyline.handlePenDown(mouseAt(20, 20));
        polyline.handlePenUp(mouseAt(20, 20));
        // Moves the virtual clock instead of waiting, so the delay between the taps is exact and
        // does not depend on the machine's speed.
        platAdvanceVirtualClock(c.delayMs);
        polyline.handlePenDown(mouseAt(c.second.x, c.second.y));
        polyline.handlePenUp(mouseAt(c.second.x, c.second.y));
        // Finishing drops the vertices and leaves the tool idle, while a new vertex keeps it busy
        // until a later tap, Enter or a dropped shape ends it.
        EXPECT_EQ(polyline.hasVertices(), !c.finishes);
        EXPECT_EQ(polyline.isBusy(), !c.finishes);
        EXPECT_EQ(gCommits, c.finishes ? 1 : 0);
        if (!c.finishes) {
            // Down and up hold each vertex twice; the rubber band follows.
            EXPECT_EQ(pointsOf(polyline),
                      (std::vector<float>{20, 20, 20, 20, c.second.x, c.second.y, c.second.x,
                                          c.second.y, c.second.x, c.second.y}));
        }
        (void)polyline.deactivate();
    }
}

TEST_F(ShapeTools, EnterFinishesThePolylineOtherCommitsDropIt) {
    // The ending is a plain function pointer, which each lambda converts to because it captures
    // nothing. Every ending clears the vertices; they differ in whether the shape is committed
    // first.
    struct Case {
        const char* name;
        void (*end)(TestToolManager&);
        bool paints;
    };
    const Case cases[] = {
        {"Enter", [](TestToolManager& t) { t.commitCropAndPolyline(); }, true},
        {"pending edits", [](TestToolManager& t) { t.commitPendingEdits(true); }, false},
        {"deactivation",
         [](TestToolManager& t) { (void)t.findTool(TpPolylineTool::kId)->deactivate(); }, false},
    };
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& polyline = activeTool<TpPolylineTool>(tools, TpPolylineTool::kId);
        gCommits = 0;
        // The second point is 40 pixels from the first, and a full second passes between them, so
        // it counts as a vertex and does not finish the polyline before the ending under test
        // runs.
        for (float x : {20.0f, 60.0f}) {
            polyline.handlePenDown(mouseAt(x, 30));
            polyline.handlePenUp(mouseAt(x, 30));
            platAdvanceVirtualClock(1000);
        }
        c.end(tools);
        EXPECT_FALSE(polyline.hasVertices());
        EXPECT_TRUE(pointsOf(polyline).empty());
        // The vertices are gone in all three cases, so this count is what separates a finished
        // polyline from a dropped one.
        EXPECT_EQ(gCommits, c.paints ? 1 : 0);
        (void)polyline.deactivate();
    }
}

TEST_F(ShapeTools, HoversMoveTheRubberBandOfThePolyline) {
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    auto& polyline = activeTool<TpPolylineTool>(tools, TpPolylineTool::kId);
    // Without vertices a hover moves nothing.
    polylineHover(tools, mouseAt(70, 70));
    tools.penMove.emit(mouseAt(70, 70));
    EXPECT_TRUE(pointsOf(polyline).empty());

    // Goes through the view's entry point and must answer true, since the active polyline takes
    // the press. It leaves the vertex at (20, 20), from which Shift keeps the band level.
    ASSERT_TRUE(shapeToolPenDown(tools, mouseAt(20, 20)));
    tools.penUp.emit(mouseAt(20, 20));
    // The view controller runs the drag handler first (Shift keeps the band
    // level), then emits the hover: with the mouse the band's end goes to
    // the pointer, with the pen the 1-pixel filter keeps the level end.
    struct Case {
        const char* name;
        uint32_t device;
        std::vector<float> end;
    };
    const Case cases[] = {
        {"mouse", TpPenEvent::Mouse, {50, 26}},
        {"pen", TpPenEvent::Pen, {50, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hover has no pressure. It lies 30 across and 6 down from the vertex, so the band held
        // level by Shift ends at (50, 20), while the pointer itself is at (50, 26).
        const TpPenEvent hover(50.0f, 26.0f, 0.0f, kShift, c.device);
        polylineHover(tools, hover);
        tools.penMove.emit(hover);
        const std::vector<float> points = pointsOf(polyline);
        // Three points: the single vertex, held twice by its press and release, and the band's end
        // in the last two floats.
        ASSERT_EQ(points.size(), 6u);
        EXPECT_EQ(std::vector<float>(points.begin() + 4, points.end()), c.end);
        // Takes the band's end away from the pointer position used above, so the next case does
        // not begin where this one stopped.
        polylineHover(tools, mouseAt(5, 5));
    }
}

TEST_F(ShapeTools, TheViewHandsPressesToTheFirstActiveShapeTool) {
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    // With no shape tool active both calls answer false, which tells the view that the press is
    // still free for something else.
    EXPECT_FALSE(shapeToolPenDown(tools, mouseAt(10, 10)));
    EXPECT_FALSE(shapeToolPenDrag(tools, mouseAt(20, 20)));

    auto& oval = activeTool<TpOvalTool>(tools, TpOvalTool::kId);
    // Activated second, yet the rectangle is the tool that takes the press. The order in which
    // shape tools are offered a press is therefore not the order of their activation.
    auto& rectangle = activeTool<TpRectangleTool>(tools, TpRectangleTool::kId);
    EXPECT_TRUE(shapeToolPenDown(tools, mouseAt(10, 10)));
    EXPECT_TRUE(shapeToolPenDrag(tools, mouseAt(20, 20)));
    EXPECT_TRUE(rectangle.isBusy());
    EXPECT_FALSE(oval.isBusy());
    // The release comes through the manager's signal; the rectangle paints.
    tools.penUp.emit(mouseAt(20, 20));
    EXPECT_FALSE(rectangle.isBusy());
    // One release gives one commit, although two shape tools were activated.
    EXPECT_EQ(gCommits, 1);
}

TEST_F(ShapeTools, TheSmoothToolHoldsSteadyStrokeWhileActive) {
    CurrentCanvas canvas(100, 100);
    TestToolManager tools;
    // The command activates the smooth tool on top of the brush: the brush remains the current
    // tool, and the smooth tool is active beside it.
    ASSERT_TRUE(runToolCommand(tools, TpToolCommand::kSteadyStroke));
    EXPECT_TRUE(gSteady);
    EXPECT_TRUE(tools.findTool(TpSmoothTool::kId)->isActive());
    EXPECT_TRUE(tools.isCurrentTool(TpSketchToolManager::kBrushTool));
    // Put aside (as a held key lends a tool) and brought back.
    tools.suspendCurrentTool();
    EXPECT_FALSE(gSteady);
    EXPECT_EQ(tools.suspendedToolId(), TpSmoothTool::kId);
    tools.restoreSuspendedTool();
    EXPECT_TRUE(gSteady);
    // Free drawing ends the mode for good, so both the service state and the tool's own state must
    // be off.
    ASSERT_TRUE(runToolCommand(tools, TpToolCommand::kFreeDrawing));
    EXPECT_FALSE(gSteady);
    EXPECT_FALSE(tools.findTool(TpSmoothTool::kId)->isActive());
}

// A shape mode (or Steady Stroke) is put aside when a fill is chosen, as for
// any other tool: the view's presses reach the fill, not the shape tool.
TEST_F(ShapeTools, ChoosingAFillPutsTheShapeModeAside) {
    struct Mode {
        const char* name;
        int32_t command;
        int toolId;
    };
    const Mode modes[] = {
        {"line", TpToolCommand::kLine, TpLineTool::kId},
        {"rectangle", TpToolCommand::kRectangle, TpRectangleTool::kId},
        {"oval", TpToolCommand::kOval, TpOvalTool::kId},
        {"polyline", TpToolCommand::kPolyline, TpPolylineTool::kId},
        {"steady stroke", TpToolCommand::kSteadyStroke, TpSmoothTool::kId},
    };
    for (const Mode& m : modes)
        for (int32_t fill : {TpToolCommand::kFloodFill, TpToolCommand::kFloodFillAll}) {
            SCOPED_TRACE(std::string(m.name) + ", fill " + std::to_string(fill));
            // Every pairing of mode and fill gets a fresh canvas and manager, so a tool suspended
            // in one round cannot influence the next.
            CurrentCanvas canvas(100, 100);
            TestToolManager tools;
            ASSERT_TRUE(runToolCommand(tools, m.command));
            ASSERT_TRUE(tools.findTool(m.toolId)->isActive());
            ASSERT_TRUE(runToolCommand(tools, fill));
            EXPECT_FALSE(tools.findTool(m.toolId)->isActive()) << "the mode stayed on";
            EXPECT_TRUE(tools.isCurrentTool(fill == TpToolCommand::kFloodFill
                                                ? TpToolId::kFloodFill
                                                : TpToolId::kFloodFillAll));
            // An inactive mode must also refuse the press. Answering true here would mean that the
            // click starts a shape and does not reach the fill.
            EXPECT_FALSE(shapeToolPenDown(tools, mouseAt(10, 10)))
                << "a shape tool took the fill's press";
            // The mode is suspended, not forgotten: the manager keeps its id, as it does when a
            // held key lends a tool.
            EXPECT_EQ(tools.suspendedToolId(), m.toolId);
        }
}
