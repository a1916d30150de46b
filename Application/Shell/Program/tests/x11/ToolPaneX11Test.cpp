// The tool pane over the running program on a real X server: shown at
// start-up because "Tool Palette Visible" is set, centred across the main
// window with its lower edge 90 pixels below the window's top, its buttons
// drawn from the program's own art (Free selected, Undo disabled with
// nothing to undo); after a stroke Undo turns enabled, and a real click on
// it takes the stroke away.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/ToolPane/TpToolPane.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Compares the tool pane on screen, pixel by pixel, with the pictures its buttons should be drawn
// from, before a stroke, after it and after a click on Undo. The session test places the pane
// through the launch callback, takes its rectangle and button offsets once, and captures that same
// rectangle again after each step. The canvas is checked separately, by comparing stored window
// pixels with a picture taken while it was blank. Every input is followed by settleTools, so that
// drawing catches up before pixels are read. The plain test at the end runs the session through
// expectSessionPasses.
void settleTools() {
    programX11::settleProgram(10);
}

// Gives an all-zero rectangle if the pane's implementation is not a WinPanelWindow, which the size
// checks then reject.
RECT toolPaneRect(TpToolPane* pane) {
    RECT r{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()))
        GetWindowRect(native->hwnd(), &r);
    return r;
}

/// Mismatches between the screen over the button (from the pane's top
/// left) and the named picture where the picture is opaque.
int buttonMismatches(const programX11::WindowPixels& shown, int left, const char16_t* name) {
    ilImageRef art = ktResourceManager::instance()->loadImage(name);
    EXPECT_TRUE(art.get() != nullptr) << "the pack has the picture";
    // A function that returns a value cannot use ASSERT, so the missing picture is reported by the
    // EXPECT and -1 is returned, which also fails the callers' comparison with 0.
    if (!art)
        return -1;
    const int w = int(art->getWidth()), h = int(art->getHeight());
    // The picture is drawn into this memory through target and read back from it below, so the
    // vector must not be resized or released in between. It starts fully transparent, so places
    // the picture leaves alone are skipped.
    std::vector<uint32_t> canvas(size_t(w) * size_t(h), 0);
    kt::RefPtr<ktUI::Image> target = ktUI::imageFromPixels(w, h, canvas.data());
    kt::RefPtr<ktUI::Image> picture(new ktUI::Image(art.get(), 1.0f));
    (void)ktUI::drawImageAt(target.get(), picture.get(), 0, 0);
    int bad = 0, opaque = 0;
    // The first and last rows are left out of the comparison.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows of the canvas run from the bottom up, those of the screen from the top down:
            // with a height of 44, screen row 1 is compared with canvas row 42.
            const uint32_t want = canvas[size_t(h - 1 - y) * size_t(w) + size_t(x)];
            // Where the picture is not opaque, the pane behind it shows through, so the screen
            // need not have the picture's own colour.
            if ((want >> 24) != 0xFF)
                continue;
            ++opaque;
            if (shown.at(left + x, y) != (want & 0xFFFFFFu))
                ++bad;
        }
    }
    // Without this, a picture with no opaque pixel would pass with zero mismatches.
    EXPECT_GT(opaque, 0);
    return bad;
}

} // namespace

TEST(ToolPaneX11Session, TheToolPaneShowsItsButtonsAndItsUndoTakesAStrokeAway) {
    if (!std::getenv("TOOL_PANE_SESSION"))
        GTEST_SKIP() << "only as the session of the tool pane test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtoolpane"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setToolPaletteVisible(true);
        TpModelessDialogManager::instance().setToolPalettePosition(32767, 32767);
        TpModelessDialogManager::instance().setToolPaletteDockPosition(0);
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleTools();
        const POINT centre = programX11::clientCentreOnScreen(window);
        // The pointer is parked below the pane, over the canvas, so that it rests on no button
        // while they are compared. The same spot is used again after the stroke and the click.
        platX11FakeMotion(centre.x - 150, centre.y + 120);
        settleTools();
        ASSERT_NE(controller.document(), nullptr);
        TpToolPaneController* tools = existingToolPaneController();
        ASSERT_NE(tools, nullptr) << "shown at start-up";
        TpToolPane* pane = tools->pane();

        RECT frame{};
        GetWindowRect(window, &frame);
        const RECT placed = toolPaneRect(pane);
        // Comes to 976 pixels.
        const int width = 18 + 23 * 40 + 4 * 5 + 18;
        EXPECT_EQ(placed.right - placed.left, width);
        EXPECT_EQ(placed.bottom - placed.top, 44);
        // An odd sum of edges puts a centre on a half pixel, so the halves are compared as doubles
        // with one pixel of leeway.
        EXPECT_NEAR((placed.left + placed.right) / 2.0, (frame.left + frame.right) / 2.0, 1.0);
        EXPECT_EQ(placed.bottom, frame.top + 90);

        // Offsets from the pane's left edge, which is how buttonMismatches finds a button in a
        // capture of the pane.
        const int undoLeft = int(pane->findButton(0)->position().x);
        const int freeLeft = int(pane->findButton(12)->position().x);
        const int lineLeft = int(pane->findButton(13)->position().x);
        programX11::WindowPixels shown = programX11::screenPixelsOver(placed);
        // An ASSERT, because the comparisons below index the capture by button offsets and need
        // its full width.
        ASSERT_EQ(shown.width, width);
        EXPECT_EQ(buttonMismatches(shown, freeLeft, u"palette_no_shapes_press.png"), 0)
            << "Free selected";
        EXPECT_EQ(buttonMismatches(shown, lineLeft, u"palette_line.png"), 0);
        EXPECT_EQ(buttonMismatches(shown, undoLeft, u"palette_undo_disabled.png"), 0)
            << "nothing to undo";
        programX11::keepSnapshotOnFailure(window, folder, "tools-start.png");

        // A stroke across the canvas: Undo turns enabled.
        const programX11::WindowPixels blank = programX11::storedPixelsOf(window);
        const int row = centre.y + 40;
        const int fromX = centre.x - 200, toX = centre.x + 100;
        programX11::dragAlongRow(row, fromX, toX);
        platX11FakeMotion(centre.x - 150, centre.y + 120);
        settleTools();
        const programX11::WindowPixels stroked = programX11::storedPixelsOf(window);
        // The box is 10 pixels short of the stroke at either end, so 280 of its 300 pixels are
        // covered, from 3 rows above to 3 below. The parked pointer is 80 rows further down,
        // outside it.
        const RECT strokeBox{fromX + 10, row - 3, toX - 10, row + 3};
        ASSERT_GT(programX11::changedPixels(blank, stroked, frame, strokeBox, true), 50)
            << "the stroke is on the canvas";
        shown = programX11::screenPixelsOver(placed);
        EXPECT_EQ(buttonMismatches(shown, undoLeft, u"palette_undo.png"), 0) << "enabled";

        // A real click on Undo takes the stroke away.
        programX11::clickScreenPoint(placed.left + undoLeft + 20, placed.top + 22);
        platX11FakeMotion(centre.x - 150, centre.y + 120);
        settleTools();
        const programX11::WindowPixels undone = programX11::storedPixelsOf(window);
        // No tolerance here: a single pixel left changed in the box fails the test.
        EXPECT_EQ(programX11::changedPixels(blank, undone, frame, strokeBox, true), 0)
            << "the stroke is gone";
        shown = programX11::screenPixelsOver(placed);
        EXPECT_EQ(buttonMismatches(shown, undoLeft, u"palette_undo_disabled.png"), 0);
        programX11::keepSnapshotOnFailure(window, folder, "tools-after.png");
    }
    program.stop();
}

TEST(ToolPaneX11, TheToolPaneShowsItsButtonsAndItsUndoTakesAStrokeAway) {
    programX11::expectSessionPasses(
        "ToolPaneX11Session.TheToolPaneShowsItsButtonsAndItsUndoTakesAStrokeAway",
        "TOOL_PANE_SESSION");
}
