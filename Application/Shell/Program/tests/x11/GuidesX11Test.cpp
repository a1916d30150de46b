// The ellipse and symmetry guides on the running program. Key E shows the
// ellipse with its graphic and handles, a drag of the rotate handle turns
// it, a freehand drag is painted on its outline and Ctrl+Z takes it back.
// Key F shows the French curve, a release on its switch handle shows the
// next shape, a freehand drag beside the outline is painted on it and
// Ctrl+Z takes it back. Key X shows the vertical axis that left and right mirror across, a
// stroke on one side shows on the other, and a click on the close handle
// hides the axis and unchecks View > Symmetry X.

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/IRulerManipulator.h"
#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpEllipseTool.h"
#include "Application/Guides/TpFrenchCurveTool.h"
#include "Application/Guides/TpSymmetryTool.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using programX11::anyNear;
using programX11::changedNear;
using programX11::darkestNear;
using programX11::moveTo;
using programX11::pixelAt;
using programX11::pressAt;

void settleGuides() {
    programX11::settleProgram(8);
}

HWND guidesCanvasWindow() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    return view && view->window() ? view->window()->getHwnd() : nullptr;
}

// Screen point of a view point counted from the canvas window's top left.
POINT screenOf(HWND canvas, float x, float y) {
    POINT p{LONG(std::lround(x)), LONG(std::lround(y))};
    ClientToScreen(canvas, &p);
    return p;
}

bool guidesIsRed(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r - g > 60 && r - b > 60;
}

bool redNear(const programX11::WindowPixels& picture, const RECT& frame, POINT p, int r) {
    return anyNear(picture, frame, p, r, guidesIsRed);
}

void releasePen() {
    platX11FakeButton(1, false);
    settleGuides();
}

// Starts the program with a new document and a small opaque red brush;
// the window and canvas window found, the pointer parked in the canvas
// window's lower-left corner.
struct GuideSession {
    programX11::ProgramSession program;
    HWND window = nullptr, canvas = nullptr;
    RECT frame{};
    float w = 0.0f, h = 0.0f;
    POINT park{};

    void start(const char* prefix) {
        ASSERT_NO_FATAL_FAILURE(program.prepare(prefix));
        ASSERT_NO_FATAL_FAILURE(program.launch());
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleGuides();
        const POINT centre = programX11::clientCentreOnScreen(window);
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        settleGuides();
        ASSERT_NE(program.controller().document(), nullptr);
        TpBrushParameters red = brushTemplate(1);
        red.minRadius = red.maxRadius = 2.0f;
        red.minOpacity = red.maxOpacity = 1.0f;
        red.profile = 4;
        setCurrentBrushParameters(red);
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
        canvas = guidesCanvasWindow();
        ASSERT_NE(canvas, nullptr);
        RECT client;
        GetClientRect(canvas, &client);
        w = float(client.right);
        h = float(client.bottom);
        park = screenOf(canvas, 12.0f, h - 12.0f);
        parkPointer();
    }
    void parkPointer() {
        platX11FakeMotion(int(park.x), int(park.y));
        settleGuides();
    }
    programX11::WindowPixels snapshot() const { return programX11::displayedPixelsOf(window); }
};

TpEllipseTool* ellipseGuide() {
    return dynamic_cast<TpEllipseTool*>(
        TpSketchToolManager::instance().findTool(TpEllipseTool::kId));
}

// A point of the ellipse at the parameter angle (degrees), in the canvas
// window's pixels (y down).
TpEllipseDefinition::Point outlinePoint(const TpEllipseDefinition& d, double degrees) {
    const double t = degrees * M_PI / 180.0;
    const TpEllipseDefinition::Point c = d.centre();
    const TpEllipseDefinition::Point local{float(c.x + d.semiAxisA() * std::cos(t)),
                                           float(c.y + d.semiAxisB() * std::sin(t))};
    return TpEllipseDefinition::turned(local, -d.rotation(), d.rotationCentre());
}

TpFrenchCurveTool* frenchCurveGuide() {
    return dynamic_cast<TpFrenchCurveTool*>(
        TpSketchToolManager::instance().findTool(TpFrenchCurveTool::kId));
}

// The French curve's outline in the canvas window's pixels (y down).
std::vector<ICurveDefinition::CurvePoint> curveOutline(TpFrenchCurveTool& tool) {
    std::vector<ICurveDefinition::CurvePoint> points;
    tool.definition().samplePoints(points, 0.0f, false);
    for (ICurveDefinition::CurvePoint& p : points) {
        p.x += float(tool.centre().x);
        p.y += float(tool.centre().y);
    }
    return points;
}

// The popup of the menu bar's item holding the command, opened by a click
// on its title; the item's screen box. Null when it did not open.
HWND openMenuHolding(HWND window, UINT command, RECT* item) {
    HMENU bar = GetMenu(window);
    for (int holder = 0; holder < GetMenuItemCount(bar); ++holder) {
        HMENU popup = GetSubMenu(bar, holder);
        if (!popup)
            continue;
        for (int index = 0; index < GetMenuItemCount(popup); ++index) {
            if (GetMenuItemID(popup, index) != command)
                continue;
            return programX11::openMenuBarPopup(window, holder, index, item);
        }
    }
    return nullptr;
}

// Dark pixels in the check column (the item's first 18 pixels) of the
// item, as the screen shows the open popup.
int checkMarkPixels(HWND window, UINT command) {
    RECT item;
    HWND popup = openMenuHolding(window, command, &item);
    if (!popup)
        return -1;
    const RECT column{item.left, item.top, item.left + 18, item.bottom};
    const programX11::WindowPixels shown = programX11::screenPixelsOver(column);
    int dark = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            dark += programX11::brightnessOf(shown.at(x, y)) < 300;
    programX11::pressChord({VK_ESCAPE});
    programX11::pressChord({VK_ESCAPE});
    settleGuides();
    return dark;
}

} // namespace

TEST(GuidesX11Session, KeyEShowsTheEllipseWhichTurnsAndBendsStrokesOntoItself) {
    if (!std::getenv("ELLIPSE_SESSION"))
        GTEST_SKIP() << "only as the session of the ellipse test";
    GuideSession s;
    ASSERT_NO_FATAL_FAILURE(s.start("qellipse"));
    {
        const programX11::WindowPixels blank = s.snapshot();

        // E: the ellipse shows, centred in the view, its dotted outline
        // over the graphic.
        programX11::pressChord({'E'});
        settleGuides();
        TpEllipseTool* tool = ellipseGuide();
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isActive());
        const TpEllipseDefinition& d = *tool->definition();
        EXPECT_EQ(d.centre().x, float(int(s.w) >> 1));
        EXPECT_EQ(d.centre().y, float(int(s.h) >> 1));
        const programX11::WindowPixels shown = s.snapshot();
        int checked = 0;
        for (double t = 0.0; t < 360.0; t += 15.0) {
            const TpEllipseDefinition::Point p = outlinePoint(d, t);
            if (p.x < 8 || p.y < 8 || p.x > s.w - 8 || p.y > s.h - 8)
                continue;
            ++checked;
            const POINT q = screenOf(s.canvas, p.x, p.y);
            EXPECT_TRUE(changedNear(blank, shown, s.frame, q, 2)) << "nothing at " << t;
            EXPECT_LT(darkestNear(shown, s.frame, q, 4), 600) << "no outline at " << t;
        }
        EXPECT_GE(checked, 8);
        // Well inside the ellipse the canvas shows as it was.
        const POINT inside = screenOf(s.canvas, d.centre().x + 60.0f, d.centre().y + 30.0f);
        EXPECT_FALSE(changedNear(blank, shown, s.frame, inside, 3));
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "ellipse.png");

        // A drag of the rotate handle 30 degrees below the right turns the
        // ellipse toward the pen.
        const IRulerManipulator::Point grip = tool->handleAt(1)->position();
        const POINT from = screenOf(s.canvas, float(grip.x), float(grip.y));
        const float cx = d.centre().x, cy = d.centre().y;
        const POINT to =
            screenOf(s.canvas, cx + 200.0f * std::cos(M_PI / 6), cy + 200.0f * std::sin(M_PI / 6));
        pressAt(from);
        moveTo(from, to);
        releasePen();
        s.parkPointer();
        EXPECT_NEAR(tool->rotation(), -30.0f, 0.6f);
        const programX11::WindowPixels turned = s.snapshot();
        checked = 0;
        for (double t = 0.0; t < 360.0; t += 15.0) {
            const TpEllipseDefinition::Point p = outlinePoint(d, t);
            if (p.x < 8 || p.y < 8 || p.x > s.w - 8 || p.y > s.h - 8)
                continue;
            ++checked;
            const POINT q = screenOf(s.canvas, p.x, p.y);
            EXPECT_LT(darkestNear(turned, s.frame, q, 4), 600) << "no turned outline at " << t;
        }
        EXPECT_GE(checked, 8);
        // Near the old left vertex, now far outside the turned ellipse, the
        // canvas shows as it was.
        const POINT oldLeft = screenOf(s.canvas, cx - 292.0f, cy);
        EXPECT_TRUE(changedNear(blank, shown, s.frame, oldLeft, 2));
        EXPECT_FALSE(changedNear(blank, turned, s.frame, oldLeft, 2));
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "turned.png");

        // A short freehand drag left of the centre is painted where its
        // rays meet the outline, not where the pen went.
        const POINT penFrom = screenOf(s.canvas, cx - 40.0f, cy - 8.0f);
        const POINT penTo = screenOf(s.canvas, cx - 40.0f, cy + 8.0f);
        float ex = cx - 40.0f, ey = s.h - cy; // view pixels, y up
        tool->snapPoint(ex, ey);
        const POINT onOutline = screenOf(s.canvas, ex, s.h - ey);
        const int before = opaquePixels(*s.program.controller().document());
        pressAt(penFrom);
        moveTo(penFrom, penTo);
        releasePen();
        s.parkPointer();
        const programX11::WindowPixels stroke = s.snapshot();
        EXPECT_GT(opaquePixels(*s.program.controller().document()), before + 20);
        EXPECT_TRUE(redNear(stroke, s.frame, onOutline, 4)) << "no red on the outline";
        EXPECT_FALSE(redNear(stroke, s.frame, screenOf(s.canvas, cx - 40.0f, cy), 3))
            << "paint where the pen went";
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "stroke.png");

        // Ctrl+Z takes the stroke back.
        programX11::pressChord({VK_CONTROL, 'Z'});
        settleGuides();
        s.parkPointer();
        const programX11::WindowPixels undone = s.snapshot();
        EXPECT_FALSE(redNear(undone, s.frame, onOutline, 4)) << "the stroke is still there";
        EXPECT_FALSE(changedNear(turned, undone, s.frame, onOutline, 4));
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "undone.png");
    }
    s.program.stop();
}

TEST(GuidesX11, KeyEShowsTheEllipseWhichTurnsAndBendsStrokesOntoItself) {
    programX11::expectSessionPasses(
        "GuidesX11Session.KeyEShowsTheEllipseWhichTurnsAndBendsStrokesOntoItself",
        "ELLIPSE_SESSION");
}

TEST(GuidesX11Session, KeyFShowsTheFrenchCurveWhichSwitchesShapesAndBendsStrokes) {
    if (!std::getenv("FRENCH_CURVE_SESSION"))
        GTEST_SKIP() << "only as the session of the French-curve test";
    GuideSession s;
    ASSERT_NO_FATAL_FAILURE(s.start("qfrench"));
    {
        const programX11::WindowPixels blank = s.snapshot();
        programX11::pressChord({'F'});
        settleGuides();
        s.parkPointer();
        TpFrenchCurveTool* tool = frenchCurveGuide();
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isActive());
        EXPECT_EQ(tool->centre().x, int(s.w) / 2);
        EXPECT_EQ(tool->shapeIndex(), 1);
        const auto expectOutline = [&](const programX11::WindowPixels& shown, const char* what) {
            int checked = 0;
            const std::vector<ICurveDefinition::CurvePoint> outline = curveOutline(*tool);
            for (size_t i = 0; i < outline.size(); i += 10) {
                const ICurveDefinition::CurvePoint p = outline[i];
                if (p.x < 8 || p.y < 8 || p.x > s.w - 8 || p.y > s.h - 8)
                    continue;
                ++checked;
                const POINT q = screenOf(s.canvas, p.x, p.y);
                EXPECT_TRUE(changedNear(blank, shown, s.frame, q, 2)) << what << " at " << i;
                EXPECT_LT(darkestNear(shown, s.frame, q, 4), 650) << what << " at " << i;
            }
            EXPECT_GE(checked, 10) << what;
        };
        const programX11::WindowPixels shown = s.snapshot();
        expectOutline(shown, "shape 2");
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "curve.png");

        // A click released on the switch handle shows shape 3.
        const IRulerManipulator::Point grip =
            tool->handleAt(TpFrenchCurveTool::kSwitch)->position();
        const POINT onSwitch = screenOf(s.canvas, float(grip.x), float(grip.y));
        pressAt(onSwitch);
        releasePen();
        s.parkPointer();
        EXPECT_EQ(tool->shapeIndex(), 2);
        const programX11::WindowPixels third = s.snapshot();
        expectOutline(third, "shape 3");
        EXPECT_GT(programX11::changedPixels(shown, third, s.frame, s.frame, true), 1000);
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "shape3.png");

        // A freehand drag 15 pixels outside the outline's upper left part is
        // painted on the outline.
        const std::vector<ICurveDefinition::CurvePoint> outline = curveOutline(*tool);
        const float cx = float(tool->centre().x), cy = float(tool->centre().y);
        size_t corner = 0;
        for (size_t i = 0; i < outline.size(); ++i)
            if (-(outline[i].x - cx) - (outline[i].y - cy) >
                -(outline[corner].x - cx) - (outline[corner].y - cy))
                corner = i;
        const auto outside = [&](size_t i) {
            const float dx = outline[i].x - cx, dy = outline[i].y - cy;
            const float l = std::hypot(dx, dy);
            return screenOf(s.canvas, outline[i].x + 15.0f * dx / l, outline[i].y + 15.0f * dy / l);
        };
        const size_t from = corner >= 3 ? corner - 3 : 0,
                     to = std::min(corner + 3, outline.size() - 1);
        pressAt(outside(from));
        moveTo(outside(from), outside(to));
        releasePen();
        s.parkPointer();
        const programX11::WindowPixels stroke = s.snapshot();
        const POINT onCurve = screenOf(s.canvas, outline[corner].x, outline[corner].y);
        EXPECT_TRUE(redNear(stroke, s.frame, onCurve, 4)) << "no red on the outline";
        EXPECT_FALSE(redNear(stroke, s.frame, outside(corner), 3)) << "paint where the pen went";
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "stroke.png");

        programX11::pressChord({VK_CONTROL, 'Z'});
        settleGuides();
        s.parkPointer();
        const programX11::WindowPixels undone = s.snapshot();
        EXPECT_FALSE(redNear(undone, s.frame, onCurve, 4)) << "the stroke is still there";
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "undone.png");
    }
    s.program.stop();
}

TEST(GuidesX11, KeyFShowsTheFrenchCurveWhichSwitchesShapesAndBendsStrokes) {
    programX11::expectSessionPasses(
        "GuidesX11Session.KeyFShowsTheFrenchCurveWhichSwitchesShapesAndBendsStrokes",
        "FRENCH_CURVE_SESSION");
}

TEST(GuidesX11Session, KeyXShowsTheMirrorAxisAndItsCloseHandleEndsSymmetry) {
    if (!std::getenv("SYMMETRY_SESSION"))
        GTEST_SKIP() << "only as the session of the symmetry test";
    GuideSession s;
    ASSERT_NO_FATAL_FAILURE(s.start("qsymmetry"));
    {
        const programX11::WindowPixels blank = s.snapshot();
        const int uncheckedMark = checkMarkPixels(s.window, UINT(TpSketchMenuIds::kSymmetryX));
        s.parkPointer();

        // X: a dotted vertical line through the canvas middle.
        programX11::pressChord({'X'});
        settleGuides();
        s.parkPointer();
        PaintManager& manager = thePaintManager();
        int32_t bx = 0, by = 0, bw = 0, bh = 0;
        manager.getCanvasBounds(&bx, &by, &bw, &bh, PaintManager::kCurrent);
        float mx = float(bx + bw / 2), my = float(by + bh / 2);
        manager.stackToView(&mx, &my, PaintManager::kCurrent);
        my = s.h - my; // y down
        const programX11::WindowPixels shown = s.snapshot();
        for (float dy : {-90.0f, -45.0f, 30.0f, 80.0f}) {
            const POINT onAxis = screenOf(s.canvas, mx, my + dy);
            EXPECT_TRUE(changedNear(blank, shown, s.frame, onAxis, 1)) << "no axis at " << dy;
            EXPECT_LT(darkestNear(shown, s.frame, onAxis, 4), 700) << "no dots at " << dy;
            const POINT beside = screenOf(s.canvas, mx + 40.0f, my + dy);
            EXPECT_FALSE(changedNear(blank, shown, s.frame, beside, 2));
        }
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "axis.png");

        // A stroke left of the axis is painted mirrored on its right too.
        const float row = my - 40.0f;
        const POINT left = screenOf(s.canvas, mx - 120.0f, row);
        const POINT nearer = screenOf(s.canvas, mx - 70.0f, row);
        pressAt(left);
        moveTo(left, nearer);
        releasePen();
        s.parkPointer();
        const programX11::WindowPixels stroke = s.snapshot();
        EXPECT_TRUE(redNear(stroke, s.frame, screenOf(s.canvas, mx - 95.0f, row), 3));
        EXPECT_TRUE(redNear(stroke, s.frame, screenOf(s.canvas, mx + 95.0f, row), 3))
            << "the stroke is not mirrored";
        EXPECT_FALSE(redNear(stroke, s.frame, screenOf(s.canvas, mx + 95.0f, row + 30.0f), 3));
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "mirrored.png");
        const int checkedMark = checkMarkPixels(s.window, UINT(TpSketchMenuIds::kSymmetryX));
        s.parkPointer();
        EXPECT_GT(checkedMark, uncheckedMark + 4) << "Symmetry X shows no check mark";

        // A click on the close handle, 50 from the right and 75 from the
        // bottom, hides the axis and paints nothing there. (The whole
        // picture is not compared: the stroke's last dabs can land a few
        // turns after its release on a busy machine.)
        float closeX = float(s.w) - 50.0f, closeY = 75.0f; // y up
        manager.viewToStack(&closeX, &closeY, PaintManager::kCurrent);
        EXPECT_EQ(opaquePixelsNear(*s.program.controller().document(), closeX, closeY, 30.0f), 0);
        const POINT close = screenOf(s.canvas, s.w - 50.0f, s.h - 75.0f);
        EXPECT_TRUE(changedNear(blank, shown, s.frame, close, 3)) << "no close handle";
        pressAt(close);
        releasePen();
        s.parkPointer();
        const programX11::WindowPixels closed = s.snapshot();
        for (float dy : {-90.0f, 30.0f}) {
            const POINT onAxis = screenOf(s.canvas, mx, my + dy);
            EXPECT_FALSE(changedNear(blank, closed, s.frame, onAxis, 1))
                << "the axis still shows at " << dy;
        }
        EXPECT_FALSE(changedNear(blank, closed, s.frame, close, 3));
        programX11::settleProgram(5);
        EXPECT_EQ(opaquePixelsNear(*s.program.controller().document(), closeX, closeY, 30.0f), 0)
            << "the click on the close handle painted";
        programX11::keepSnapshotOnFailure(s.window, s.program.folder(), "closed.png");
        const int afterClose = checkMarkPixels(s.window, UINT(TpSketchMenuIds::kSymmetryX));
        EXPECT_LT(afterClose, checkedMark - 4) << "Symmetry X is still checked";
    }
    s.program.stop();
}

TEST(GuidesX11, KeyXShowsTheMirrorAxisAndItsCloseHandleEndsSymmetry) {
    programX11::expectSessionPasses(
        "GuidesX11Session.KeyXShowsTheMirrorAxisAndItsCloseHandleEndsSymmetry", "SYMMETRY_SESSION");
}
