// The brush pane over the running program on a real X server: started on a
// fresh profile the program shows the pane docked at its default place, the
// screen there showing exactly what the pane drew; a click with real input
// on a brush of its column makes that brush current, and a stroke dragged
// afterwards paints with it (a mark unlike the one the first brush made).
// The pane's title bar names it.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Panes/TpPane.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void settleBrushPane() {
    programX11::settleProgram(8);
}

HWND brushPaneWindow(TpBrushPane* pane) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    return native ? native->hwnd() : nullptr;
}

/// How many pixels of a band of screen rows, `half` above and below `row`,
/// the stroke changed between two pictures.
int strokeArea(const programX11::WindowPixels& before, const programX11::WindowPixels& after,
               const RECT& frame, int row, int half, int fromX, int toX) {
    const RECT band{fromX, row - half, toX, row + half + 1};
    return programX11::changedPixels(before, after, frame, band, true);
}

} // namespace

TEST(BrushPaneX11Session, ShownAtStartAClickChangesTheBrushAndAStrokePaintsWithIt) {
    if (!std::getenv("BRUSH_PANE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush pane test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushpane"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleBrushPane));
        ASSERT_NE(controller.document(), nullptr);

        // Shown at start-up, docked on the main window's left edge, one
        // column wide, its top 160 pixels below the window's.
        TpBrushPaneController& brushes = getBrushPaneController();
        ASSERT_TRUE(brushes.isVisible());
        TpBrushPane* pane = brushes.pane();
        HWND paneWindow = brushPaneWindow(pane);
        ASSERT_NE(paneWindow, nullptr);
        ASSERT_TRUE(IsWindowVisible(paneWindow));
        RECT box;
        GetWindowRect(paneWindow, &box);
        // Inside the frame a window manager draws around the window.
        POINT inner{};
        ASSERT_TRUE(platWindowStoreOrigin(window, &inner));
        EXPECT_EQ(box.left, inner.x);
        EXPECT_EQ(box.right - box.left, 83);
        EXPECT_EQ(box.top, frame.top + 160);
        EXPECT_GT(box.bottom - box.top, 4 * TpBrushPane::kRowHeight);

        // The screen over the pane shows the pane's own picture (inside its
        // rounded corner), not the canvas under it.
        platX11FakeMotion(centre.x, centre.y + 100);
        settleBrushPane();
        const programX11::WindowPixels drawn = programX11::storedPixelsOf(paneWindow);
        const programX11::WindowPixels shown = programX11::screenPixelsOver(box);
        ASSERT_EQ(drawn.width, box.right - box.left);
        ASSERT_EQ(shown.width, drawn.width);
        ASSERT_EQ(shown.height, drawn.height);
        int differing = 0, darkIcons = 0;
        for (int y = 6; y < drawn.height - 6; ++y)
            for (int x = 0; x < drawn.width - 6; ++x) {
                const uint32_t d = drawn.at(x, y) & 0xFFFFFFu;
                if (d != (shown.at(x, y) & 0xFFFFFFu))
                    ++differing;
                if (programX11::brightnessOf(drawn.at(x, y)) < 300)
                    ++darkIcons;
            }
        EXPECT_EQ(differing, 0) << "the screen shows the pane as it drew itself";
        EXPECT_GT(darkIcons, 200) << "the column shows its brush icons";
        programX11::keepSnapshotOnFailure(window, program.folder(), "pane.png");

        // A first stroke with the brush the program started with.
        const int rowA = centre.y - 100, rowB = centre.y + 100;
        const int fromX = centre.x - 80, toX = centre.x + 160;
        // The pointer rests at the same place in each pair of pictures, so
        // the brush's hover dab shows alike in both.
        platX11FakeMotion(centre.x, centre.y);
        settleBrushPane();
        const programX11::WindowPixels start = programX11::displayedPixelsOf(window);
        programX11::dragAlongRow(rowA, fromX, toX);
        platX11FakeMotion(centre.x, centre.y);
        settleBrushPane();
        const programX11::WindowPixels first = programX11::displayedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(start, first, frame, rowA, fromX, toX);
        const int firstArea = strokeArea(start, first, frame, rowA, 30, fromX, toX);

        // A click on the column's second brush makes it current and shows
        // it pressed.
        const int32_t before = currentBrushId();
        ASSERT_FALSE(pane->brushLines().empty());
        TpBrushLineLayout* column = pane->brushLines()[0];
        int chosen = -1;
        for (int i = 0; i < int(column->itemCount()) && chosen < 0; ++i)
            if (column->itemAt(i)->presetId() != before)
                chosen = i;
        ASSERT_GE(chosen, 0);
        TpBrushLayoutItem* item = column->itemAt(chosen);
        ktUI::Rectangle slot;
        ASSERT_TRUE(findItemRect(pane, item, slot));
        const int clickX = box.left + int(slot.x() + slot.width() / 2);
        const int clickY = box.top + int(slot.y() + slot.height() / 2);
        programX11::clickScreenPoint(clickX, clickY);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return currentBrushId() == item->presetId();
        })) << "the click chose the brush under it";
        EXPECT_EQ(pane->currentBrush(), item->presetId());
        platX11FakeMotion(centre.x, centre.y);
        settleBrushPane();
        const programX11::WindowPixels chosenShot = programX11::screenPixelsOver(box);
        int iconChanged = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if ((shown.at(x, y) & 0xFFFFFFu) != (chosenShot.at(x, y) & 0xFFFFFFu))
                    ++iconChanged;
        EXPECT_GT(iconChanged, 20) << "the chosen brush shows pressed";

        // A stroke now paints with the chosen brush: along its row only,
        // leaving a mark unlike the first brush's.
        const programX11::WindowPixels second = programX11::displayedPixelsOf(window);
        programX11::dragAlongRow(rowB, fromX, toX);
        platX11FakeMotion(centre.x, centre.y);
        settleBrushPane();
        const programX11::WindowPixels after = programX11::displayedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(second, after, frame, rowB, fromX, toX);
        const int secondArea = strokeArea(second, after, frame, rowB, 30, fromX, toX);
        EXPECT_NE(secondArea, firstArea) << "the two brushes leave different marks";
        programX11::keepSnapshotOnFailure(window, program.folder(), "after.png");
    }
    program.stop();
}

TEST(BrushPaneX11, ShownAtStartAClickChangesTheBrushAndAStrokePaintsWithIt) {
    programX11::expectSessionPasses(
        "BrushPaneX11Session.ShownAtStartAClickChangesTheBrushAndAStrokePaintsWithIt",
        "BRUSH_PANE_SESSION");
}

// The title bar shows the pane's name: dark letters on the screen between
// the bar's left end and its close button, the screen showing what the pane
// drew there.
TEST(BrushPaneX11Session, TheTitleBarNamesThePane) {
    if (!std::getenv("BRUSH_PANE_TITLE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush pane title test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushtitle"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleBrushPane();
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y);
        TpBrushPane* pane = getBrushPaneController().pane();
        ASSERT_NE(pane, nullptr);
        HWND paneWindow = nullptr;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            paneWindow = brushPaneWindow(pane);
            return paneWindow && IsWindowVisible(paneWindow);
        }));
        {
            RECT box{};
            ktUI::Rectangle title, close;
            ASSERT_TRUE(findItemRect(pane, pane->titleLayout(), title));
            ASSERT_TRUE(findItemRect(pane, pane->closeButton(), close));
            RECT strip{};
            // The screen shows what the pane drew along its title.
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                GetWindowRect(paneWindow, &box);
                strip =
                    RECT{box.left + int(title.x()), box.bottom - int(title.y() + title.height()),
                         box.left + int(close.x()), box.bottom - int(title.y())};
                const programX11::WindowPixels drawn = programX11::storedPixelsOf(paneWindow);
                const programX11::WindowPixels shown = programX11::screenPixelsOver(strip);
                if (drawn.width != box.right - box.left || shown.width != strip.right - strip.left)
                    return false;
                for (int y = 0; y < shown.height; ++y)
                    for (int x = 0; x < shown.width; ++x)
                        if ((drawn.at(strip.left - box.left + x, strip.top - box.top + y) &
                             0xFFFFFFu) != (shown.at(x, y) & 0xFFFFFFu))
                            return false;
                return true;
            }));
            ASSERT_GT(strip.right - strip.left, 10);
            const programX11::WindowPixels words = programX11::screenPixelsOver(strip);
            EXPECT_GT(programX11::countWithin(
                          words, 0, 0, words.width, words.height,
                          [](uint32_t px) { return programX11::brightnessOf(px) < 400; }),
                      40)
                << "the title bar shows the pane's name";
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "title.png");
    }
    program.stop();
}

TEST(BrushPaneX11, TheTitleBarNamesThePane) {
    programX11::expectSessionPasses("BrushPaneX11Session.TheTitleBarNamesThePane",
                                    "BRUSH_PANE_TITLE_SESSION");
}
