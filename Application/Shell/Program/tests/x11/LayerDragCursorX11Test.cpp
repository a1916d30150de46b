// The row drag cursor of the layer pane on a real X server when panel
// windows are not layered: a real press on the current row's move handle
// and a move show the program's "drag.cur" (its picture from the art
// generator, hot in its middle) as the X cursor; the release takes it away.
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct DragCursorSeen {
    std::vector<uint32_t> argb;
    int width = 0, height = 0, hotX = 0, hotY = 0;
};

// The cursor the display shows.
DragCursorSeen cursorShown() {
    DragCursorSeen c;
    EXPECT_TRUE(platX11CursorImage(&c.argb, &c.width, &c.height, &c.hotX, &c.hotY));
    return c;
}

DragCursorSeen cursorNow() {
    programX11::settleProgram(4);
    return cursorShown();
}

// Pixels where the art is opaque black or white that the cursor shows
// otherwise; -1 when the sizes differ.
int artMismatches(const DragCursorSeen& c, Gdiplus::Bitmap* art) {
    if (c.width != int(art->GetWidth()) || c.height != int(art->GetHeight()))
        return -1;
    int wrong = 0, compared = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            Gdiplus::Color want;
            art->GetPixel(x, y, &want);
            // The cursor keeps the art's black and white; its shaded edges
            // may be either.
            if (want.GetA() != 255)
                continue;
            const bool black = want.GetR() == 0 && want.GetG() == 0 && want.GetB() == 0;
            const bool white = want.GetR() == 255 && want.GetG() == 255 && want.GetB() == 255;
            if (!black && !white)
                continue;
            ++compared;
            const uint32_t rgb =
                (uint32_t(want.GetR()) << 16) | (uint32_t(want.GetG()) << 8) | want.GetB();
            wrong += (c.argb[size_t(y) * size_t(c.width) + size_t(x)] & 0xFFFFFFu) != rgb;
        }
    EXPECT_GT(compared, 100) << "black and white pixels to compare";
    return wrong;
}

} // namespace

TEST(LayerDragCursorX11Session, ARowDragWithoutLayeredPanelsShowsTheDragCursor) {
    if (!std::getenv("LAYER_DRAG_CURSOR_SESSION"))
        GTEST_SKIP() << "only as the session of the drag cursor test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qdragcursor"));
    ASSERT_NO_FATAL_FAILURE(programX11::launchWithTheLayerPane(program, false));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        EXPECT_FALSE(ktUI::isLayeredPanel(nullptr));
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        layers->addLayer();
        programX11::settleProgram(8);
        ASSERT_EQ(thePaintManager().getLayerCount(PaintManager::kCurrent), 2);

        // The pane is pressed once the display shows it: a window manager
        // maps it in its own time.
        auto* native = dynamic_cast<ktUI::WinPanelWindow*>(layers->pane()->implementation());
        ASSERT_NE(native, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [native] { return programX11::shownWhereHeld(native->hwnd()); }, 20.0))
            << "the layer pane never came on the screen";
        POINT handle{};
        ASSERT_TRUE(programX11::layerMoveHandleOnScreen(layers->pane(), 2, &handle));
        const int x = handle.x, y = handle.y;

        auto* resources = static_cast<ktWinResourceManager*>(ktResourceManager::instance());
        Gdiplus::Bitmap* art = resources->loadDataImage(u"drag.png");
        ASSERT_NE(art, nullptr);

        platX11FakeMotion(x, y);
        const DragCursorSeen before = cursorNow();
        EXPECT_NE(artMismatches(before, art), 0) << "not the drag cursor yet";
        // The press is held until the program has it (a manager that
        // watches the button lets it through a moment later, and a move made
        // before would be lost); the cursor is read once it has changed.
        programX11::pressAt(POINT{x, y});
        platX11FakeMotion(x, y + 6);
        DragCursorSeen dragging;
        programX11::settleProgramUntil([&] {
            dragging = cursorShown();
            return artMismatches(dragging, art) == 0;
        });
        EXPECT_EQ(artMismatches(dragging, art), 0) << "the drag cursor's picture";
        EXPECT_EQ(dragging.hotX, 15);
        EXPECT_EQ(dragging.hotY, 15);
        platX11FakeButton(1, false);
        platX11FakeMotion(x, y);
        DragCursorSeen after;
        programX11::settleProgramUntil([&] {
            after = cursorShown();
            return GetAsyncKeyState(VK_LBUTTON) >= 0 && artMismatches(after, art) != 0;
        });
        EXPECT_NE(artMismatches(after, art), 0) << "the release takes the drag cursor away";
        delete art;
        EXPECT_EQ(thePaintManager().getLayerCount(PaintManager::kCurrent), 2);
    }
    program.stop();
}

TEST(LayerDragCursorX11, ARowDragWithoutLayeredPanelsShowsTheDragCursor) {
    programX11::expectSessionPasses(
        "LayerDragCursorX11Session.ARowDragWithoutLayeredPanelsShowsTheDragCursor",
        "LAYER_DRAG_CURSOR_SESSION");
}
