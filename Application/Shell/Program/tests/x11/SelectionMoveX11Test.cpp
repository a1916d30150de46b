// A selection moved on a canvas larger than the window, shown at actual size
// about its middle, in the running program on a real X server: the canvas's
// corner lies far from the view's, so whatever the program redraws in the
// wrong coordinates shows as pixels left behind. A dark band is drawn, M
// takes the rectangle selection tool, a drag lifts the band, a drag on the
// puck's moving ring carries it down and to the right. The window then shows
// the band only where it was carried to: white where it was.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Selection/TpSelect.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

void selectionMoveSettle() {
    programX11::settleProgram(8);
}

// A left-button drag through the points, the loop turning at each. The
// press is held until the program has it (a window manager that watches the
// button lets it through a moment later, and moves made before would be
// lost), and the drag is over once the program has seen the release.
void selectionMoveDrag(POINT from, POINT to, int steps) {
    programX11::pressAt(from);
    for (int i = 1; i <= steps; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / steps,
                          from.y + (to.y - from.y) * i / steps);
        programX11::settleProgram(1);
    }
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
    programX11::settleProgram(2);
}

// The view's offsets as the canvas's transform holds them.
std::pair<float, float> selectionMoveViewOffsets() {
    const CanvasTransform* t = thePaintManager().getStackTransform(PaintManager::kCurrent);
    return t ? std::pair{t->tx, t->ty} : std::pair{0.0f, 0.0f};
}

} // namespace

TEST(SelectionMoveX11Session, ASelectionMovedFarFromTheCanvasCornerLeavesNothingBehind) {
    if (!std::getenv("SELECTION_MOVE_SESSION"))
        GTEST_SKIP() << "only as the session of the selection move test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qselmove"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        selectionMoveSettle();
        const POINT c = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(c.x, c.y + 180);

        // A canvas far larger than the window, at actual size: its corner
        // lies far outside the view.
        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 2400;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 1800;
        p.newCanvasHeightUnit = u"pixels";
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 2400; },
            10.0));
        programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
        selectionMoveSettle();
        // Centred, the view shows the middle of the canvas: the canvas's
        // corner lies hundreds of pixels up and to the left of the view's.
        std::pair<float, float> offsets;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            offsets = selectionMoveViewOffsets();
            return offsets.first > 300.0f && offsets.second > 300.0f;
        })) << "the canvas is not centred at actual size: offsets " << offsets.first << ", "
            << offsets.second;
        selectionMoveSettle();

        // A dark band of 120 x 60 pixels about the middle.
        for (int row = c.y - 30; row <= c.y + 30; row += 2)
            programX11::dragAlongRow(row, c.x - 60, c.x + 60);
        platX11FakeMotion(c.x, c.y + 180);
        selectionMoveSettle();

        // M: the rectangle selection tool; a drag around the band lifts it.
        programX11::pressChord({'M'});
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(2); }));
        auto* select = dynamic_cast<TpSelect*>(tools.findTool(2));
        ASSERT_NE(select, nullptr);
        selectionMoveDrag({c.x - 80, c.y - 50}, {c.x + 80, c.y + 50}, 16);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));
        const TpPuck& puck = *select->transformPuck();

        // The puck follows the pen over the selection; a drag from its
        // moving ring (47 to 62 pixels from its middle) carries the band
        // 150 pixels right and 100 down.
        const POINT rest{c.x + 20, c.y + 10};
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puck.isShown(); }));
        // The puck has come to rest once its offset from the pen holds over
        // a settling of the program.
        std::pair<int, int> offset{puck.centreX() - puck.penX(), puck.centreY() - puck.penY()};
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            selectionMoveSettle();
            const std::pair<int, int> now{puck.centreX() - puck.penX(),
                                          puck.centreY() - puck.penY()};
            const bool same = now == offset;
            offset = now;
            return same;
        }));
        const POINT middle{rest.x + (puck.centreX() - puck.penX()),
                           rest.y - (puck.centreY() - puck.penY())};
        const POINT ring{middle.x + 55, middle.y};
        selectionMoveDrag(ring, {ring.x + 150, ring.y + 100}, 25);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return select->isFloating() && select->floatMoved(); }))
            << "the drag on the puck's moving ring did not move the selection";

        // The pointer rests away from the band, its old place and its new;
        // the puck that may follow it is left aside.
        const POINT away{c.x - 250, c.y + 250};
        platX11FakeMotion(away.x, away.y);
        selectionMoveSettle();
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
        const bool puckShown = puck.isShown();
        const POINT puckMiddle{away.x + (puck.centreX() - puck.penX()),
                               away.y - (puck.centreY() - puck.penY())};

        // Probes: dark well inside the carried band, white well outside it,
        // the selection's outline (about the carried rectangle) left aside.
        int judged = 0, wrong = 0;
        std::string misses;
        for (int dy = -80; dy <= 190; dy += 5)
            for (int dx = -110; dx <= 270; dx += 5) {
                const double u = dx - 150, v = dy - 100;
                const double inside = std::min(60.0 - std::fabs(u), 30.0 - std::fabs(v));
                const bool onOutline =
                    (std::fabs(std::fabs(u) - 80.0) <= 6.0 && std::fabs(v) <= 56.0) ||
                    (std::fabs(std::fabs(v) - 50.0) <= 6.0 && std::fabs(u) <= 86.0);
                const POINT at{c.x + dx, c.y + dy};
                const bool underPuck = puckShown && std::hypot(double(at.x - puckMiddle.x),
                                                               double(at.y - puckMiddle.y)) < 70.0;
                if (std::fabs(inside) < 8.0 || onOutline || underPuck)
                    continue;
                const bool dark = programX11::darkestNear(shown, frame, at, 2) < 3 * 255 - 150;
                ++judged;
                if (dark != (inside > 0)) {
                    ++wrong;
                    if (misses.size() < 400)
                        misses += " (" + std::to_string(dx) + "," + std::to_string(dy) + ")" +
                                  (inside > 0 ? "white" : "dark");
                }
            }
        EXPECT_GT(judged, 1500);
        EXPECT_EQ(wrong, 0) << "the window does not show the band only where it was carried:"
                            << misses;
    }
    program.stop();
}

TEST(SelectionMoveX11, ASelectionMovedFarFromTheCanvasCornerLeavesNothingBehind) {
    programX11::expectSessionPasses(
        "SelectionMoveX11Session.ASelectionMovedFarFromTheCanvasCornerLeavesNothingBehind",
        "SELECTION_MOVE_SESSION");
}
