#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/Canvas/TpPanZoomPuck.h"
#include "Application/Tools/Canvas/TpPanZoomTool.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void panZoomSettle() {
    programX11::settleProgram(8);
}

} // namespace

// The running program: Space held lends the pan/zoom tool, whose puck shows
// under the pointer; a drag started on its ring moves the canvas with the
// pen (an earlier stroke is seen to move); with Space released the brush is
// back and a drag paints again.
TEST(PanZoomX11Session, HoldingSpaceShowsThePuckAndADragMovesTheCanvas) {
    if (!std::getenv("PAN_ZOOM_SESSION"))
        GTEST_SKIP() << "only as the session of the pan/zoom test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpanzoom"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, panZoomSettle));
        ASSERT_NE(controller.document(), nullptr);

        // A stroke above the middle, clear of where the puck will be.
        const int strokeRow = centre.y - 110;
        programX11::dragAlongRow(strokeRow, centre.x - 100, centre.x - 20);
        panZoomSettle();
        const int painted = opaquePixels(*controller.document());
        ASSERT_GT(painted, 100);
        platX11FakeMotion(centre.x, centre.y);
        panZoomSettle();
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);
        ASSERT_GT(before.width, 0);
        ASSERT_LT(
            programX11::darkestAlongRow(before, frame, strokeRow, centre.x - 80, centre.x - 40),
            500);
        ASSERT_GT(
            programX11::darkestAlongRow(before, frame, strokeRow, centre.x + 40, centre.x + 80),
            700);

        // Space down: the puck shows around the pointer and nowhere else.
        platX11FakeKey(VK_SPACE, true);
        panZoomSettle();
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        EXPECT_TRUE(tools.isTemporaryTool(5));
        const programX11::WindowPixels lent = programX11::displayedPixelsOf(window);
        const RECT puckBox{centre.x - 72, centre.y - 72, centre.x + 72, centre.y + 72};
        EXPECT_GT(programX11::changedPixels(before, lent, frame, puckBox, true), 2000)
            << "the puck shows under the pointer";
        // Away from it only the lagoon's tool indicator follows the tool.
        const RECT lagoon = programX11::lagoonBoxOnScreen();
        EXPECT_EQ(programX11::changedPixels(before, lent, frame, puckBox, false) -
                      programX11::changedPixels(before, lent, frame, lagoon, true),
                  0);

        // A drag from the puck's ring, 120 pixels to the right: the stroke
        // moves with it.
        programX11::dragAlongRow(centre.y, centre.x + 50, centre.x + 170);
        panZoomSettle();
        const programX11::WindowPixels moved = programX11::displayedPixelsOf(window);
        EXPECT_GT(
            programX11::darkestAlongRow(moved, frame, strokeRow, centre.x - 80, centre.x - 60), 700)
            << "the stroke left its place";
        EXPECT_LT(
            programX11::darkestAlongRow(moved, frame, strokeRow, centre.x + 40, centre.x + 80), 500)
            << "the stroke shows where the drag took it";
        EXPECT_EQ(opaquePixels(*controller.document()), painted) << "the picture is untouched";
        programX11::keepSnapshotOnFailure(window, program.folder(), "moved.png");

        // Space up: the brush paints again.
        platX11FakeKey(VK_SPACE, false);
        panZoomSettle();
        EXPECT_FALSE(tools.isTemporaryTool(5));
        EXPECT_TRUE(tools.isCurrentTool(0));
        const int row = centre.y + 120;
        platX11FakeMotion(centre.x, centre.y + 170);
        panZoomSettle();
        const programX11::WindowPixels resting = programX11::displayedPixelsOf(window);
        programX11::dragAlongRow(row, centre.x - 120, centre.x + 120);
        platX11FakeMotion(centre.x, centre.y + 170);
        panZoomSettle();
        const programX11::WindowPixels after = programX11::displayedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(resting, after, frame, row, centre.x - 120,
                                             centre.x + 120);
        const int painted2 = opaquePixels(*controller.document());
        EXPECT_GT(painted2, painted + 100);
        programX11::keepSnapshotOnFailure(window, program.folder(), "after.png");

        // Tools > "Zoom/Rotate/Move Canvas (Spacebar)" makes the tool current:
        // its puck shows at the pointer; a tap on the puck's close button, 45
        // pixels right of and above its centre, gives the canvas back to the
        // brush and the puck goes.
        const POINT rest{centre.x, centre.y + 40};
        const RECT restBox{rest.x - 160, rest.y - 160, rest.x + 160, rest.y + 160};
        platX11FakeMotion(rest.x, rest.y);
        panZoomSettle();
        const programX11::WindowPixels brushAtRest = programX11::displayedPixelsOf(window);
        const int restPainted = opaquePixels(*controller.document());
        HMENU bar = GetMenu(window);
        int toolsIndex = -1;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char16_t title[32] = {};
            GetMenuStringW(bar, UINT(i), title, 32, MF_BYPOSITION);
            if (std::u16string(title) == u"&Tools")
                toolsIndex = i;
        }
        ASSERT_GE(toolsIndex, 0);
        RECT title;
        ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(toolsIndex), &title));
        programX11::clickCentreOf(title);
        panZoomSettle();
        HMENU toolsMenu = GetSubMenu(bar, toolsIndex);
        int panZoomItem = -1;
        for (int i = 0; i < GetMenuItemCount(toolsMenu); ++i)
            if (GetMenuItemID(toolsMenu, i) == 502u)
                panZoomItem = i;
        ASSERT_GE(panZoomItem, 0);
        char16_t label[64] = {};
        GetMenuStringW(toolsMenu, UINT(panZoomItem), label, 64, MF_BYPOSITION);
        EXPECT_EQ(std::u16string(label), u"Zoom/Rotate/Move Canvas (Spacebar)");
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(window, toolsMenu, UINT(panZoomItem), &item));
        programX11::clickCentreOf(item);
        panZoomSettle();
        EXPECT_TRUE(tools.isCurrentTool(5));
        platX11FakeMotion(rest.x, rest.y);
        panZoomSettle();
        const programX11::WindowPixels chosen = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::changedPixels(brushAtRest, chosen, frame, restBox, true), 2000)
            << "the puck shows at the pointer";

        // The puck came from the menu and stopped where the pointer reached
        // its edge: the close button is aimed at from its centre (view y up).
        auto* panZoom = dynamic_cast<TpPanZoomTool*>(tools.findTool(5));
        ASSERT_NE(panZoom, nullptr);
        const TpPuck& puck = panZoom->puck();
        ASSERT_TRUE(puck.isShown());
        const int closeX = rest.x + (puck.centreX() - puck.penX()) + 45;
        const int closeY = rest.y - (puck.centreY() - puck.penY()) - 45;
        platX11FakeMotion(closeX, closeY);
        panZoomSettle();
        programX11::clickScreenPoint(closeX, closeY);
        panZoomSettle();
        EXPECT_TRUE(tools.isCurrentTool(0));
        platX11FakeMotion(rest.x, rest.y);
        panZoomSettle();
        const programX11::WindowPixels closed = programX11::displayedPixelsOf(window);
        // The brush's hover dab may fall a pixel apart; the puck is thousands.
        EXPECT_LT(programX11::changedPixels(brushAtRest, closed, frame, restBox, true), 50)
            << "the puck went with the tool";
        EXPECT_EQ(opaquePixels(*controller.document()), restPainted) << "the tap painted nothing";
        programX11::keepSnapshotOnFailure(window, program.folder(), "closed.png");
    }
    program.stop();
}

TEST(PanZoomX11, HoldingSpaceShowsThePuckAndADragMovesTheCanvas) {
    programX11::expectSessionPasses(
        "PanZoomX11Session.HoldingSpaceShowsThePuckAndADragMovesTheCanvas", "PAN_ZOOM_SESSION");
}
