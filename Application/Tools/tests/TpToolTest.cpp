/*
 * Checks the behaviour shared by the tools through a minimal subclass and through static functions
 * of TpTool. What a tool does to the outside goes through replaceable callbacks in toolServices()
 * and actionHooks(); the tests put in lambdas that append text to toolLog(), then compare the log
 * with the expected lines, order included. The callbacks, the log and the previous redraw box
 * outlive a single call, so the tests reset them between steps. Geometry and clock checks compare
 * returned values instead.
 */
#include "Application/Tools/TpTool.h"

#include "ToolTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ToolTestSupport;
using Log = std::vector<std::string>;

namespace {

// The smallest concrete tool: it has no manager, and its id 7 is the number that turns up in the
// palette and pane log lines. It makes anchor public so that a test can place it without playing a
// pen stroke.
class ProbeTool : public TpTool {
public:
    ProbeTool() : TpTool(nullptr) {}
    int id() const override { return 7; }
    const char* name() const override { return "ProbeTool"; }
    using TpTool::anchor;
};

// Gives a box as "x,y WxH", for example "47,47 66x66"; z and nz are left out, so the log checks
// say nothing about them.
std::string boxText(const ImageBox& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.nx) + "x" +
           std::to_string(b.ny);
}

// The redraws and the view size the tools see, logged.
void installViewServices(int32_t width, int32_t height) {
    // The lambdas below capture nothing and are called after this function has returned, so the
    // size has to live in statics. A later call changes what callbacks installed earlier report,
    // too.
    static int32_t w, h;
    w = width;
    h = height;
    TpToolServices& s = toolServices();
    s.viewSize = [](int32_t& outW, int32_t& outH) {
        outW = w;
        outH = h;
        return true;
    };
    s.redrawWholeView = [] { toolLog().push_back("whole view"); };
    s.invalidateViewBox = [](const ImageBox& box) { toolLog().push_back(boxText(box)); };
}

class ToolBase : public ToolManagerFixture {};

} // namespace

TEST_F(ToolBase, ConstrainToSquareGivesBothOffsetsTheLargerSize) {
    struct Case {
        TpViewPoint in, out;
    };
    // The larger offset from the anchor wins and each axis keeps its own direction. From (10, 10),
    // the point (13, 4) has offsets 3 and -6, so x grows to 16 and y stays 4. An axis with offset
    // 0 goes the positive way: (10, 4) becomes (16, 4).
    const Case cases[] = {
        {{13, 4}, {16, 4}}, {{10, 10}, {10, 10}}, {{7, 12}, {7, 13}},
        {{10, 4}, {16, 4}}, {{4, 10}, {4, 16}},   {{20, 25}, {25, 25}},
    };
    ProbeTool tool;
    tool.anchor = {10, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.x) + "," + std::to_string(c.in.y));
        TpViewPoint p = c.in;
        tool.constrainToSquare(p);
        EXPECT_FLOAT_EQ(p.x, c.out.x);
        EXPECT_FLOAT_EQ(p.y, c.out.y);
    }
}

TEST_F(ToolBase, ShiftSnapsToTheNearerAxisWithTiesVertical) {
    struct Case {
        const char* name;
        float x, y, scale;
        uint32_t modifiers;
        TpViewPoint out;
    };
    const TpViewPoint reference{100, 100};
    // The axis with the larger distance from the reference survives and the other takes the
    // reference's value: (80, 95) is 20 across and 5 up or down, so y becomes 100. Ctrl neither
    // triggers the snap nor prevents it. In the last case the event's position is multiplied by
    // its scale first: 65, 55 at scale 2 is 130, 110, which snaps to 130, 100.
    const Case cases[] = {
        {"no Shift", 130, 110, 1, 0, {130, 110}},
        {"Ctrl alone", 130, 110, 1, TpPenEvent::ControlModifier, {130, 110}},
        {"mostly across", 130, 110, 1, TpPenEvent::ShiftModifier, {130, 100}},
        {"mostly up", 110, 130, 1, TpPenEvent::ShiftModifier, {100, 130}},
        {"an exact diagonal", 120, 120, 1, TpPenEvent::ShiftModifier, {100, 120}},
        {"down and left", 80, 95, 1, TpPenEvent::ShiftModifier, {80, 100}},
        {"view pixels at scale 2",
         65,
         55,
         2,
         TpPenEvent::ShiftModifier | TpPenEvent::ControlModifier,
         {130, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TpPenEvent event(c.x, c.y, 1.0f, c.modifiers, TpPenEvent::Pen, c.scale);
        TpViewPoint out;
        TpTool::axisConstrainedPoint(event, reference, out);
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
    }
}

TEST_F(ToolBase, RedrawBoxesJoinTheBoxBeforeWithAMargin) {
    installViewServices(200, 200);
    // The previous box is static state shared by the tools, so a box left by earlier code would
    // change the first result here.
    TpTool::forgetPreviousRedrawBox();
    ProbeTool tool;
    // With no box before it, this asks for the whole view. The next call joins 50..60 with
    // 100..110 into 50..110, and 3 pixels on each side make it 47,47 66x66. What is kept for the
    // following call is the plain box passed in, not the joined one: the third call therefore
    // gives just 97,97 16x16.
    tool.invalidateRect(ImageBox(50, 50, 0, 10, 10, 1));
    tool.invalidateRect(ImageBox(100, 100, 0, 10, 10, 1));
    tool.invalidateRect(ImageBox(100, 100, 0, 10, 10, 1));
    tool.invalidateRect(ImageBox(90, 120, 0, 4, 2, 1));
    // A new view controller: its first redraw is of the whole view again.
    TpTool::forgetPreviousRedrawBox();
    tool.invalidateRect(ImageBox(100, 100, 0, 10, 10, 1));
    EXPECT_EQ(toolLog(),
              (Log{"whole view", "47,47 66x66", "97,97 16x16", "87,97 26x28", "whole view"}));

    // Without a view nothing is redrawn, and the box is still kept.
    toolServices() = TpToolServices();
    toolLog().clear();
    tool.invalidateRect(ImageBox(0, 0, 0, 1, 1, 1));
    installViewServices(200, 200);
    // The box kept while there was no view joins in: 0..11 across and 0..1 down, plus the margin,
    // is -3,-3 17x7. The negative corner shows that the result is not clipped to the view.
    tool.invalidateRect(ImageBox(10, 0, 0, 1, 1, 1));
    EXPECT_EQ(toolLog(), (Log{"-3,-3 17x7"}));
    // Leaves no box behind for the code that runs next.
    TpTool::forgetPreviousRedrawBox();
}

TEST_F(ToolBase, PointBoundsAreRedrawnAtOnce) {
    // Pairs of x and y: (10.5, 20.2), (30.9, 5.5) and (12, 40).
    const float points[] = {10.5f, 20.2f, 30.9f, 5.5f, 12.0f, 40.0f};
    TpTool::invalidatePointsBounds(points, 3); // no view
    installViewServices(200, 200);
    TpTool::invalidatePointsBounds(points, 0);
    TpTool::invalidatePointsBounds(nullptr, 3);
    // The corner 10.5, 5.5 becomes 10,5 and the extents 20.4 and 34.5 become 21 and 35; a single
    // point still gives a box of 1x1. Unlike invalidateRect, no margin is added, no earlier box is
    // joined and the first call does not ask for the whole view.
    TpTool::invalidatePointsBounds(points, 3);
    TpTool::invalidatePointsBounds(points, 1);
    EXPECT_EQ(toolLog(), (Log{"10,5 21x35", "10,20 1x1"}));
}

TEST_F(ToolBase, PointsMustLieOnTheCanvasTheViewShows) {
    struct Case {
        const char* name;
        int32_t canvas, viewWidth, viewHeight;
        float panX, panY, rotation, cx, cy;
        std::vector<float> points;
        bool visible;
    };
    // Points are in view pixels. With a pan of 150 the canvas of 100 covers 150..250 across, of
    // which a view 200 wide shows 150..200: 175 passes and 225 does not. In the turned cases (190,
    // 50) lies 90 from the centre; turned by 45 degrees that is about 64 both across and down,
    // beyond the view's half height of 50. (100, 95) turns to about 32 and 32 and stays inside.
    const Case cases[] = {
        {"on the canvas", 100, 200, 150, 0, 0, 0, 0, 0, {50, 50, 99.5f, 99.5f, 0.5f, 0.5f}, true},
        {"one point beside the canvas", 100, 200, 150, 0, 0, 0, 0, 0, {50, 50, 150, 50}, false},
        {"on the part scrolled into view", 100, 200, 150, 150, 0, 0, 0, 0, {175, 50}, true},
        {"on the part scrolled out", 100, 200, 150, 150, 0, 0, 0, 0, {225, 50}, false},
        {"the canvas scrolled away", 100, 200, 150, 300, 0, 0, 0, 0, {350, 50}, false},
        {"the canvas scrolled away, a point in view",
         100,
         200,
         150,
         300,
         0,
         0,
         0,
         0,
         {50, 50},
         false},
        // A canvas of 200 turned by 45 degrees about the centre of a view
        // of 200 x 100: what shows lies in the view and in the view turned
        // the same way.
        {"turned, near the centre", 200, 200, 100, 0, -50, 45, 100, 50, {100, 95, 100, 50}, true},
        {"turned, in the view but not the turned view",
         200,
         200,
         100,
         0,
         -50,
         45,
         100,
         50,
         {190, 50},
         false},
        {"turned, beside the view", 200, 200, 100, 0, -50, 45, 100, 50, {100, 120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentCanvas canvas(c.canvas, c.canvas);
        CurrentCanvas::setView(1.0f, c.panX, c.panY, c.rotation, c.cx, c.cy);
        installViewServices(c.viewWidth, c.viewHeight);
        // The count is of points, not floats, hence the division by 2. A single point off the
        // visible canvas makes the answer false.
        EXPECT_EQ(TpTool::allPointsOnVisibleCanvas(c.points.data(), int32_t(c.points.size() / 2)),
                  c.visible);
        // No points, a null array and a missing view size all answer false, even in the cases
        // where the points themselves would pass.
        EXPECT_FALSE(TpTool::allPointsOnVisibleCanvas(c.points.data(), 0));
        EXPECT_FALSE(TpTool::allPointsOnVisibleCanvas(nullptr, 1));
        toolServices().viewSize = nullptr;
        EXPECT_FALSE(TpTool::allPointsOnVisibleCanvas(c.points.data(), 1)) << "no view";
    }
}

TEST_F(ToolBase, ToolStateShowsInThePaletteAndPaneInUse) {
    struct Case {
        const char* name;
        bool palette, pane, controllers;
        Log shown;
    };
    const Case cases[] = {
        {"both in use",
         true,
         true,
         true,
         {"palette 7 on", "pane 7 on", "palette 7 off", "pane 7 off"}},
        {"panes only", false, true, true, {"pane 7 on", "pane 7 off"}},
        {"palette only", true, false, true, {"palette 7 on", "palette 7 off"}},
        {"in use without controllers", true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Static because the hooks below capture nothing; each case writes its values here before
        // the tool reads them.
        static bool palette, pane;
        palette = c.palette;
        pane = c.pane;
        actionHooks().isPaletteUIEnabled = [] { return palette; };
        actionHooks().isPaneUIEnabled = [] { return pane; };
        // Starts from empty services, so that the case without controllers does not find the
        // callbacks of the case before it.
        toolServices() = TpToolServices();
        if (c.controllers) {
            toolServices().selectPaletteTool = [](int32_t id, bool on) {
                toolLog().push_back("palette " + std::to_string(id) + (on ? " on" : " off"));
            };
            toolServices().syncToolPaneButton = [](int32_t id, bool on) {
                toolLog().push_back("pane " + std::to_string(id) + (on ? " on" : " off"));
            };
        }
        toolLog().clear();
        ProbeTool tool;
        // An update goes to the palette first and then to the pane, each only if its hook says it
        // is in use and its callback is set.
        tool.updateToolUI(true);
        tool.updateToolUI(false);
        EXPECT_EQ(toolLog(), c.shown);
    }

    // The lagoon's indicator, when there is a lagoon.
    TpTool::showModeImage(ktString::IString(u"modeIndicator_floodFill.png"));
    // The call above ran with this callback unset, since the last case emptied the services and
    // set none. Now that it is set, the same call must pass the image name on unchanged.
    toolServices().showLagoonModeImage = [](const ktString::IString& image) {
        toolLog().push_back(std::string("lagoon ") + image.asUTF8());
    };
    toolLog().clear();
    TpTool::showModeImage(ktString::IString(u"modeIndicator_floodFill.png"));
    EXPECT_EQ(toolLog(), (Log{"lagoon modeIndicator_floodFill.png"}));
}

TEST_F(ToolBase, TickSecondsFollowTheTickCountAndItsWrap) {
    // The tick count is taken modulo 2^32 milliseconds, so 2^32 + 1234 reads as 1.234 seconds
    // again. The tolerance of 1e-9 also demands double precision: 1.234 held as a float is already
    // off by about 3e-8.
    const std::pair<uint64_t, double> cases[] = {
        {1234, 1.234}, {999, 0.999}, {86400000, 86400.0}, {(uint64_t(1) << 32) + 1234, 1.234}};
    for (const auto& [ms, seconds] : cases) {
        SCOPED_TRACE(ms);
        platUseVirtualClock(true, ms);
        EXPECT_NEAR(TpTool::tickSeconds(), seconds, 1e-9);
    }
    // The virtual clock is process-wide; the real one has to be back before other tests run.
    platUseVirtualClock(false);
}
