// The brush library's preview over the running program on a real X server:
// with the library opened by a click on the pane's toggle, its preview shows
// the sample stroke of the current brush (dark paint on paper); a tap of the
// pen on another brush of the column changes what the preview shows.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPreviewLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Panes/TpPane.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

HWND previewPaneWindow(TpBrushPane* pane) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    return native ? native->hwnd() : nullptr;
}

/// The screen rectangle of a layout item of the pane; the toolkit counts
/// its rows up from the pane's bottom edge.
bool brushPreviewItemOnScreen(TpBrushPane* pane, HWND paneWindow, ktUI::WindowLayoutItem* item,
                              RECT* out) {
    ktUI::Rectangle slot;
    if (!item || !findItemRect(pane, item, slot))
        return false;
    RECT box;
    GetWindowRect(paneWindow, &box);
    out->left = box.left + int(slot.x());
    out->right = out->left + int(slot.width());
    out->bottom = box.bottom - int(slot.y());
    out->top = out->bottom - int(slot.height());
    return true;
}

int brushPreviewDarkPixels(const programX11::WindowPixels& picture) {
    int dark = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            dark += programX11::brightnessOf(picture.at(x, y)) < 300;
    return dark;
}

// A tap of a pen at the centre of the box: it comes into range over it,
// touches, lifts and leaves, each step once the program has taken the one
// before.
void brushPreviewPenTap(const RECT& box) {
    PlatPenDeviceSpec device;
    device.name = "Brush preview pen";
    const int pen = platDeclarePenDevice(device);
    ASSERT_GT(pen, 0);
    const double x = (box.left + box.right) / 2.0, y = (box.top + box.bottom) / 2.0;
    platInjectPenProximity(pen, true, x, y);
    programX11::settleProgram(2);
    platInjectPen(pen, x, y, 600);
    programX11::settleProgram(2);
    platInjectPen(pen, x, y, 0, 0, 0, 0);
    programX11::settleProgram(2);
    platInjectPenProximity(pen, false, x, y);
    programX11::settleProgram(2);
    platRemovePenDevice(pen);
}

} // namespace

TEST(BrushPreviewX11Session, TheLibraryPreviewShowsTheCurrentBrushsStroke) {
    if (!std::getenv("BRUSH_PREVIEW_SESSION"))
        GTEST_SKIP() << "only as the session of the brush preview test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushpreview"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(
            programX11::openNewPictureAtRest(program, &window, &centre, nullptr));
        ASSERT_NE(controller.document(), nullptr);

        TpBrushPaneController& brushes = getBrushPaneController();
        ASSERT_TRUE(brushes.isVisible());
        TpBrushPane* pane = brushes.pane();
        HWND paneWindow = previewPaneWindow(pane);
        ASSERT_NE(paneWindow, nullptr);

        // Open the library with a click on the pane's toggle, once the
        // screen shows the pane where the program holds it.
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return programX11::shownWhereHeld(paneWindow);
        })) << "the screen shows the brush pane";
        RECT toggleBox;
        ASSERT_TRUE(brushPreviewItemOnScreen(pane, paneWindow, pane->libraryToggle(), &toggleBox));
        programX11::clickCentreOf(toggleBox);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pane->isLibraryShown(); }))
            << "the click on the toggle opened the library";
        platX11FakeMotion(centre.x, centre.y + 200);
        programX11::settleProgram(8);

        RECT previewBox;
        ASSERT_TRUE(brushPreviewItemOnScreen(pane, paneWindow, pane->preview(), &previewBox));
        ASSERT_EQ(previewBox.right - previewBox.left, 306);
        const programX11::WindowPixels first = programX11::screenPixelsOver(previewBox);
        ASSERT_EQ(first.width, 306);
        // A stroke on paper: dark paint, far more paper than paint.
        const int firstDark = brushPreviewDarkPixels(first);
        EXPECT_GT(firstDark, 150) << "the preview shows the brush's stroke";
        EXPECT_LT(firstDark, first.width * first.height / 2);
        programX11::keepSnapshotOnFailure(paneWindow, program.folder(), "preview-first.png");

        // Another brush of the column.
        const int32_t before = currentBrushId();
        ASSERT_FALSE(pane->brushLines().empty());
        TpBrushLineLayout* column = pane->brushLines()[0];
        TpBrushLayoutItem* other = nullptr;
        for (int i = 0; i < int(column->itemCount()) && !other; ++i)
            if (column->itemAt(i)->presetId() != before)
                other = column->itemAt(i);
        ASSERT_NE(other, nullptr);
        RECT otherBox;
        ASSERT_TRUE(brushPreviewItemOnScreen(pane, paneWindow, other, &otherBox));
        // Chosen with a tap of the pen: the pane takes the pen as a pointer.
        ASSERT_NO_FATAL_FAILURE(brushPreviewPenTap(otherBox));
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return currentBrushId() == other->presetId();
        })) << "the pen's tap chose the brush under it";
        platX11FakeMotion(centre.x, centre.y + 200);
        programX11::settleProgram(8);

        const programX11::WindowPixels second = programX11::screenPixelsOver(previewBox);
        int changed = 0;
        for (int y = 0; y < second.height; ++y)
            for (int x = 0; x < second.width; ++x)
                changed += (first.at(x, y) & 0xFFFFFFu) != (second.at(x, y) & 0xFFFFFFu);
        EXPECT_GT(changed, 100) << "the preview follows the chosen brush";
        EXPECT_GT(brushPreviewDarkPixels(second) + changed, 150);
        programX11::keepSnapshotOnFailure(paneWindow, program.folder(), "preview-second.png");
    }
    program.stop();
}

TEST(BrushPreviewX11, TheLibraryPreviewShowsTheCurrentBrushsStroke) {
    programX11::expectSessionPasses(
        "BrushPreviewX11Session.TheLibraryPreviewShowsTheCurrentBrushsStroke",
        "BRUSH_PREVIEW_SESSION");
}
