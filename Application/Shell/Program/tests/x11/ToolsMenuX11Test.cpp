#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolCommands.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A tool in the pan/zoom tool's place that takes the pen and does nothing
// with it: while it is current a drag leaves the canvas as it was.
class PenlessTool : public TpTool {
public:
    using TpTool::TpTool;
    int id() const override { return 5; }
    const char* name() const override { return "PanZoomTool"; }
};

TpTool* makePenlessTool(TpSketchToolManager* manager) {
    return new PenlessTool(manager);
}

void toolsMenuSettle() {
    programX11::settleProgram(8);
}

void chordKeys(std::initializer_list<UINT> keys) {
    programX11::pressChord(keys);
    toolsMenuSettle();
}

void clickAndSettle(const RECT& r) {
    programX11::clickCentreOf(r);
    toolsMenuSettle();
}

void dragAlong(int y, int fromX, int toX) {
    programX11::dragAlongRow(y, fromX, toX);
    toolsMenuSettle();
}

} // namespace

// The running program with the stand-in tool, in a process of its own (the
// tool manager is built once per process): a drag with the stand-in current
// leaves the window as it was; "Tools" > "Swap Between 2 Brushes (S)"
// brings the brush back, and the same drag then inks the canvas along its
// path and nowhere else.
TEST(ToolsMenuX11Session, ChoosingTheBrushAfterASwitchPaints) {
    if (!std::getenv("TOOLS_MENU_SESSION"))
        GTEST_SKIP() << "only as the session of the Tools menu test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtools"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(
        program.launch([] { TpSketchToolManager::setToolFactory(5, &makePenlessTool); }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        toolsMenuSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        chordKeys({VK_CONTROL, 'N'});
        ASSERT_NE(controller.document(), nullptr);

        // The pan/zoom command, as its key would run it.
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_NE(toolServices().executeCommand, nullptr);
        toolServices().executeCommand(TpToolCommand::kPanZoom);
        ASSERT_TRUE(tools.isCurrentTool(5));
        platX11FakeMotion(centre.x, centre.y + 100);
        toolsMenuSettle();
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);
        ASSERT_GT(before.width, 0);

        const int row = centre.y;
        const int fromX = centre.x - 120, toX = centre.x + 120;
        dragAlong(row, fromX, toX);
        platX11FakeMotion(centre.x, centre.y + 100);
        toolsMenuSettle();
        const programX11::WindowPixels untouched = programX11::displayedPixelsOf(window);
        ASSERT_EQ(untouched.pixels.size(), before.pixels.size());
        int changed = 0;
        for (size_t i = 0; i < before.pixels.size(); ++i)
            changed += untouched.pixels[i] != before.pixels[i];
        EXPECT_EQ(changed, 0) << "the drag with the pan/zoom stand-in changed the window";
        EXPECT_EQ(opaquePixels(*controller.document()), 0);

        // Tools > the brush item, chosen with the mouse.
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
        clickAndSettle(title);
        HMENU toolsMenu = GetSubMenu(bar, toolsIndex);
        int brushItem = -1;
        for (int i = 0; i < GetMenuItemCount(toolsMenu); ++i)
            if (GetMenuItemID(toolsMenu, i) == UINT(TpToolCommand::kSwapBrushes))
                brushItem = i;
        ASSERT_GE(brushItem, 0);
        char16_t label[64] = {};
        GetMenuStringW(toolsMenu, UINT(brushItem), label, 64, MF_BYPOSITION);
        EXPECT_EQ(std::u16string(label), u"Swap Between 2 Brushes (S)");
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(window, toolsMenu, UINT(brushItem), &item));
        clickAndSettle(item);
        EXPECT_TRUE(tools.isCurrentTool(0));

        // The pointer rests where it rested before, so the brush's hover
        // dab shows in the same place in both pictures.
        platX11FakeMotion(centre.x, centre.y + 100);
        toolsMenuSettle();
        const programX11::WindowPixels chosen = programX11::displayedPixelsOf(window);
        dragAlong(row, fromX, toX);
        platX11FakeMotion(centre.x, centre.y + 100);
        toolsMenuSettle();
        const programX11::WindowPixels after = programX11::displayedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(chosen, after, frame, row, fromX, toX);
        EXPECT_GT(opaquePixels(*controller.document()), 100);
        programX11::keepSnapshotOnFailure(window, folder, "after.png");
    }
    program.stop();
}

TEST(ToolsMenuX11, ChoosingTheBrushAfterASwitchPaints) {
    programX11::expectSessionPasses("ToolsMenuX11Session.ChoosingTheBrushAfterASwitchPaints",
                                    "TOOLS_MENU_SESSION");
}
