#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolCommands.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"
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

namespace {

// The window's colour at a screen point (0xRRGGBB).
uint32_t toolsMenuShownAt(HWND window, POINT p) {
    RECT frame;
    GetWindowRect(window, &frame);
    return programX11::pixelAt(programX11::displayedPixelsOf(window), frame, p) & 0xFFFFFFu;
}

bool toolsMenuReddish(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) > 200 && (rgb >> 8 & 0xFF) < 60 && (rgb & 0xFF) < 60;
}

} // namespace

// Two tools of the Tools menu that paint otherwise than the brush, judged by
// what the window shows. "Steady Stroke": the brush trails the pen on a
// rope, so a drag along a row inks the row from its start but stops short
// of where the pen let go. "Flood Fill All Visible Layers": on a new, empty
// layer over a rectangle's outline, a click inside the outline fills the
// inside only, where the plain fill of an empty layer fills the whole of
// it; Undo takes the fill away again. The fill is chosen right after the
// rectangle's shape mode, whose tool once went on taking the presses.
TEST(ToolsMenuX11Session, TheSteadyStrokeTrailsThePenAndTheFillOfAllLayersStopsAtTheirLines) {
    if (!std::getenv("TOOLS_MENU_PAINT_SESSION"))
        GTEST_SKIP() << "only as the session of the Tools menu's paint test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtoolspaint"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        toolsMenuSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT away{frame.left + 2, frame.bottom + 40};
        platX11FakeMotion(centre.x, centre.y);
        chordKeys({VK_CONTROL, 'N'});
        ASSERT_NE(controller.document(), nullptr);
        setCurrentPaintColor(ktColor(0.0f, 0.0f, 0.0f, 1.0f));

        // The steady stroke along a row, 300 pixels.
        ASSERT_TRUE(
            programX11::chooseMenuItemById(window, u"&Tools", TpToolCommand::kSteadyStroke));
        toolsMenuSettle();
        const int row = centre.y - 150;
        const int fromX = centre.x - 150, toX = centre.x + 150;
        platX11FakeMotion(away.x, away.y);
        toolsMenuSettle();
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);
        dragAlong(row, fromX, toX);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return opaquePixels(*controller.document()) > 100; }, 10.0))
            << "the steady stroke left nothing";
        toolsMenuSettle();
        const programX11::WindowPixels steady = programX11::displayedPixelsOf(window);
        programX11::keepSnapshotOnFailure(window, folder, "steady.png");
        // Inked from the down point on, in every stretch of 20 pixels of the
        // first half.
        for (int x = fromX + 10; x < centre.x; x += 20) {
            SCOPED_TRACE("x " + std::to_string(x - fromX));
            EXPECT_TRUE(programX11::changedNear(before, steady, frame, POINT{x, row}, 6))
                << "the stroke left the row as it was";
        }
        // Not where the pen let go, nor anywhere away from the row (the
        // lagoon, whose undo arrow now shows, is left out).
        EXPECT_FALSE(programX11::changedNear(before, steady, frame, POINT{toX - 4, row}, 4))
            << "the stroke reached the pen's end: it followed the pen, not the rope";
        POINT client{0, 0};
        ClientToScreen(window, &client);
        const int left = fromX - 60 - frame.left, right = toX + 60 - frame.left;
        EXPECT_EQ(programX11::changedWithin(before, steady, left, client.y - frame.top, right,
                                            row - 40 - frame.top),
                  0);
        EXPECT_EQ(programX11::changedWithin(before, steady, left, row + 40 - frame.top, right,
                                            row + 240 - frame.top),
                  0);

        // A rectangle's outline below it, then a new layer over it.
        ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Tools", TpToolCommand::kRectangle));
        toolsMenuSettle();
        const POINT corner{centre.x - 100, centre.y - 60}, opposite{centre.x + 100, centre.y + 80};
        programX11::pressAt(corner);
        programX11::moveTo(corner, opposite);
        platX11FakeButton(1, false);
        platX11FakeMotion(away.x, away.y);
        const POINT inside{centre.x, centre.y + 10}, outside{centre.x + 160, centre.y + 10};
        PaintManager& paint = thePaintManager();
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                return (toolsMenuShownAt(window, POINT{corner.x, centre.y}) & 0xFFFFFF) != 0xFFFFFF;
            },
            10.0))
            << "the rectangle's left side does not show";
        chordKeys({VK_CONTROL, 'L'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 2; }, 10.0));
        ASSERT_EQ(toolsMenuShownAt(window, inside), 0xFFFFFFu);
        ASSERT_EQ(toolsMenuShownAt(window, outside), 0xFFFFFFu);

        // The fill of every visible layer, clicked inside.
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
        ASSERT_TRUE(
            programX11::chooseMenuItemById(window, u"&Tools", TpToolCommand::kFloodFillAll));
        toolsMenuSettle();
        programX11::clickScreenPoint(inside.x, inside.y);
        platX11FakeMotion(away.x, away.y);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return toolsMenuReddish(toolsMenuShownAt(window, inside)); }, 10.0))
            << "inside shows " << std::hex << toolsMenuShownAt(window, inside);
        toolsMenuSettle();
        EXPECT_EQ(toolsMenuShownAt(window, outside), 0xFFFFFFu) << "the fill passed the outline";
        EXPECT_TRUE(
            toolsMenuReddish(toolsMenuShownAt(window, POINT{corner.x + 20, corner.y + 20})));
        EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), 2)
            << "filled on the new layer";
        programX11::keepSnapshotOnFailure(window, folder, "filled.png");

        chordKeys({VK_CONTROL, 'Z'});
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return toolsMenuShownAt(window, inside) == 0xFFFFFFu; }, 10.0))
            << "undo left " << std::hex << toolsMenuShownAt(window, inside);
    }
    program.stop();
}

TEST(ToolsMenuX11, TheSteadyStrokeTrailsThePenAndTheFillOfAllLayersStopsAtTheirLines) {
    programX11::expectSessionPasses(
        "ToolsMenuX11Session.TheSteadyStrokeTrailsThePenAndTheFillOfAllLayersStopsAtTheirLines",
        "TOOLS_MENU_PAINT_SESSION");
}
