#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void settleTransform() {
    programX11::settleProgram(8);
}

// Clicks the menu bar's title, then the item with the command id in its
// menu; the item's text is handed back.
void clickMenuItem(HWND window, const std::u16string& titleText, UINT command,
                   std::u16string* itemText) {
    HMENU bar = GetMenu(window);
    int index = -1;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char16_t title[32] = {};
        GetMenuStringW(bar, UINT(i), title, 32, MF_BYPOSITION);
        if (std::u16string(title) == titleText)
            index = i;
    }
    ASSERT_GE(index, 0);
    RECT title;
    ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(index), &title));
    programX11::clickCentreOf(title);
    settleTransform();
    HMENU menu = GetSubMenu(bar, index);
    int item = -1;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (GetMenuItemID(menu, i) == command)
            item = i;
    ASSERT_GE(item, 0);
    char16_t label[64] = {};
    GetMenuStringW(menu, UINT(item), label, 64, MF_BYPOSITION);
    *itemText = label;
    RECT box;
    ASSERT_TRUE(GetMenuItemRect(window, menu, UINT(item), &box));
    programX11::clickCentreOf(box);
    settleTransform();
}

} // namespace

// The running program: V held lends the layer transform tool, whose puck
// shows under the pointer; a drag started on its outer ring moves the layer
// (an earlier stroke is seen to move) and the move stays when V comes up.
// Edit > Undo first brings the tool back with the move still to be
// committed, and a second undo puts the stroke back where it was painted.
// Tools > "Move/Rotate/Scale Layer (V)" makes the tool current, and a tap on
// its close button gives the canvas back to the brush.
TEST(TransformLayerX11Session, HoldingVMovesTheLayerAndUndoPutsItBack) {
    if (!std::getenv("TRANSFORM_LAYER_SESSION"))
        GTEST_SKIP() << "only as the session of the layer transform test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtransform"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleTransform();
        const POINT centre = programX11::clientCentreOnScreen(window);
        // The window's pictures lie on its rectangle on the screen (the
        // manager's frame, if any, left black in them): screen points map
        // into them through that rectangle.
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        settleTransform();
        ASSERT_NE(controller.document(), nullptr);

        // A stroke above the middle, clear of where the puck will be.
        const int strokeRow = centre.y - 110;
        programX11::dragAlongRow(strokeRow, centre.x - 100, centre.x - 20);
        settleTransform();
        const int painted = opaquePixels(*controller.document());
        ASSERT_GT(painted, 100);
        platX11FakeMotion(centre.x, centre.y);
        settleTransform();
        // The display shows the stroke once the program has drawn it there.
        programX11::WindowPixels before;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            before = programX11::displayedPixelsOf(window);
            return before.width > 0 && programX11::darkestAlongRow(before, frame, strokeRow,
                                                                   centre.x - 80,
                                                                   centre.x - 40) < 500;
        })) << "the stroke does not show";
        ASSERT_GT(
            programX11::darkestAlongRow(before, frame, strokeRow, centre.x + 40, centre.x + 80),
            700);

        // V down: the puck shows around the pointer and nowhere else.
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        platX11FakeKey('V', true);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return tools.isTemporaryTool(4); }));
        settleTransform();
        const programX11::WindowPixels lent = programX11::displayedPixelsOf(window);
        const RECT puckBox{centre.x - 72, centre.y - 72, centre.x + 72, centre.y + 72};
        EXPECT_GT(programX11::changedPixels(before, lent, frame, puckBox, true), 2000)
            << "the puck shows under the pointer";
        // Away from it only the lagoon's tool indicator follows the tool.
        const RECT lagoon = programX11::lagoonBoxOnScreen();
        EXPECT_EQ(programX11::changedPixels(before, lent, frame, puckBox, false) -
                      programX11::changedPixels(before, lent, frame, lagoon, true),
                  0);

        // A drag from the puck's outer ring, 120 pixels to the right, with V
        // released after it: the stroke moved with the drag and stays there.
        programX11::dragAlongRow(centre.y, centre.x + 55, centre.x + 175);
        settleTransform();
        platX11FakeKey('V', false);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }));
        platX11FakeMotion(centre.x, centre.y + 170);
        settleTransform();
        const programX11::WindowPixels moved = programX11::displayedPixelsOf(window);
        EXPECT_GT(
            programX11::darkestAlongRow(moved, frame, strokeRow, centre.x - 80, centre.x - 60), 700)
            << "the stroke left its place";
        EXPECT_LT(
            programX11::darkestAlongRow(moved, frame, strokeRow, centre.x + 40, centre.x + 80), 500)
            << "the stroke shows where the drag took it";
        // A move by a fraction of a pixel spreads the stroke's edges a little;
        // a cut or a second stroke would change far more.
        EXPECT_NEAR(opaquePixels(*controller.document()), painted, painted / 10)
            << "the layer was moved, not cut";
        programX11::keepSnapshotOnFailure(window, program.folder(), "moved.png");

        // Edit > Undo: the commit is undone, the tool is back with the move
        // still shown; the second undo takes the move back.
        std::u16string text;
        ASSERT_NO_FATAL_FAILURE(clickMenuItem(window, u"&Edit", 33014u, &text));
        EXPECT_TRUE(tools.isCurrentTool(4));
        platX11FakeMotion(centre.x, centre.y + 170);
        settleTransform();
        const programX11::WindowPixels resumed = programX11::displayedPixelsOf(window);
        EXPECT_LT(
            programX11::darkestAlongRow(resumed, frame, strokeRow, centre.x + 40, centre.x + 80),
            500)
            << "the move waits in the tool";
        ASSERT_NO_FATAL_FAILURE(clickMenuItem(window, u"&Edit", 33014u, &text));
        platX11FakeMotion(centre.x, centre.y + 170);
        settleTransform();
        const programX11::WindowPixels undone = programX11::displayedPixelsOf(window);
        EXPECT_LT(
            programX11::darkestAlongRow(undone, frame, strokeRow, centre.x - 80, centre.x - 40),
            500)
            << "the stroke is back where it was painted";
        EXPECT_GT(
            programX11::darkestAlongRow(undone, frame, strokeRow, centre.x + 40, centre.x + 80),
            700)
            << "and gone from where the drag took it";
        const RECT strokeBand{frame.left, strokeRow - 20, frame.right, strokeRow + 20};
        EXPECT_EQ(programX11::changedPixels(before, undone, frame, strokeBand, true), 0)
            << "the stroke's row shows as before the move";
        programX11::keepSnapshotOnFailure(window, program.folder(), "undone.png");

        // The close button, 45 pixels right of and above the puck's centre,
        // gives the canvas back to the brush; then the Tools menu item makes
        // the tool current again and its puck shows at the pointer.
        const POINT rest{centre.x, centre.y + 40};
        const RECT restBox{rest.x - 160, rest.y - 160, rest.x + 160, rest.y + 160};
        platX11FakeMotion(rest.x, rest.y);
        settleTransform();
        auto* transform = dynamic_cast<TpTransformLayerTool*>(tools.findTool(4));
        ASSERT_NE(transform, nullptr);
        ASSERT_NE(transform->puck(), nullptr);
        const TpPuck& puck = *transform->puck();
        ASSERT_TRUE(puck.isShown());
        const int closeX = rest.x + (puck.centreX() - puck.penX()) + 45;
        const int closeY = rest.y - (puck.centreY() - puck.penY()) - 45;
        platX11FakeMotion(closeX, closeY);
        settleTransform();
        programX11::clickScreenPoint(closeX, closeY);
        settleTransform();
        EXPECT_TRUE(tools.isCurrentTool(0));
        platX11FakeMotion(rest.x, rest.y);
        settleTransform();
        const programX11::WindowPixels brushAtRest = programX11::displayedPixelsOf(window);
        ASSERT_NO_FATAL_FAILURE(clickMenuItem(window, u"&Tools", 589u, &text));
        EXPECT_EQ(text, u"Move/Rotate/Scale Layer (V)");
        EXPECT_TRUE(tools.isCurrentTool(4));
        platX11FakeMotion(rest.x, rest.y);
        settleTransform();
        const programX11::WindowPixels chosen = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::changedPixels(brushAtRest, chosen, frame, restBox, true), 2000)
            << "the puck shows at the pointer";
        programX11::keepSnapshotOnFailure(window, program.folder(), "chosen.png");
    }
    program.stop();
}

TEST(TransformLayerX11, HoldingVMovesTheLayerAndUndoPutsItBack) {
    programX11::expectSessionPasses(
        "TransformLayerX11Session.HoldingVMovesTheLayerAndUndoPutsItBack",
        "TRANSFORM_LAYER_SESSION");
}
