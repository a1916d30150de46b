#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void fakeKey(UINT vk) {
    platX11FakeKey(vk, true);
    platX11FakeKey(vk, false);
}

void fakeClickOn(HWND item) {
    RECT r;
    GetWindowRect(item, &r);
    platX11FakeMotion((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    platX11FakeButton(1, true);
    platX11FakeButton(1, false);
}

// The menu bar's item of that title, by position.
int barIndexOf(HMENU bar, const std::u16string& wanted) {
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char16_t title[32] = {};
        GetMenuStringW(bar, UINT(i), title, 32, MF_BYPOSITION);
        if (std::u16string(title) == wanted)
            return i;
    }
    return -1;
}

} // namespace

// The running program: Image > "Canvas Size..." chosen with the mouse; in
// the dialog a new width typed, a unit chosen in its list, the top-left
// anchor clicked and OK pressed. The canvas takes the new size, and Ctrl+Z
// gives the old one back.
TEST(CanvasSizeX11Session, MenuDialogResizesTheCanvas) {
    if (!std::getenv("CANVAS_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the canvas size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qcanvas"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);
        const int32_t width0 = controller.document()->canvasWidth();
        const int32_t height0 = controller.document()->canvasHeight();
        const int32_t wanted = width0 == 1200 ? 1300 : 1200;

        static uint32_t seenTemplate = 0;
        static uint32_t anchorColour = 0;
        static uint32_t sideColour = 0;
        static std::u16string unitShown;
        platSetDialogIdleHook([wanted](HWND dialog, uint32_t id) {
            seenTemplate = id;
            // The anchor cell in the middle is drawn in the window colour,
            // the cells around it in the face colour.
            std::vector<uint32_t> pixels;
            int w = 0;
            int h = 0;
            if (platSnapshotWindow(GetDlgItem(dialog, 1012), &pixels, &w, &h) && w > 4)
                anchorColour = pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)];
            if (platSnapshotWindow(GetDlgItem(dialog, 1009), &pixels, &w, &h) && w > 4)
                sideColour = pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)];
            // The width field has the focus: its text replaced by typing.
            SetFocus(GetDlgItem(dialog, 1003));
            fakeKey(VK_END);
            for (int i = 0; i < 8; ++i)
                fakeKey(VK_BACK);
            for (char digit : std::to_string(wanted))
                fakeKey(UINT(digit));
            // The width list: inches, one row below pixels.
            fakeKey(VK_TAB);
            fakeKey(VK_DOWN);
            fakeClickOn(GetDlgItem(dialog, 1008));
            fakeClickOn(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        HMENU bar = GetMenu(window);
        const int image = barIndexOf(bar, u"&Image");
        ASSERT_GE(image, 0);
        RECT title;
        ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(image), &title));
        programX11::clickCentreOf(title);
        programX11::settleProgram(8);
        HMENU imageMenu = GetSubMenu(bar, image);
        int item = -1;
        for (int i = 0; i < GetMenuItemCount(imageMenu); ++i) {
            char16_t label[64] = {};
            GetMenuStringW(imageMenu, UINT(i), label, 64, MF_BYPOSITION);
            if (std::u16string(label) == u"Canvas Si&ze...")
                item = i;
        }
        ASSERT_GE(item, 0);
        RECT itemRect;
        ASSERT_TRUE(GetMenuItemRect(window, imageMenu, UINT(item), &itemRect));
        programX11::clickCentreOf(itemRect);
        programX11::settleProgramUntil(
            [&] { return controller.document()->canvasWidth() != width0; }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(seenTemplate, 2500u);
        const COLORREF windowColour = GetSysColor(COLOR_WINDOW);
        EXPECT_EQ(anchorColour & 0xFFFFFFu, (uint32_t(GetRValue(windowColour)) << 16) |
                                                (uint32_t(GetGValue(windowColour)) << 8) |
                                                uint32_t(GetBValue(windowColour)));
        EXPECT_NE(anchorColour, sideColour);
        EXPECT_EQ(controller.document()->canvasWidth(), wanted);
        EXPECT_EQ(controller.document()->canvasHeight(), height0);

        programX11::pressChord({VK_CONTROL, 'Z'});
        programX11::settleProgramUntil(
            [&] { return controller.document()->canvasWidth() == width0; }, 5.0);
        EXPECT_EQ(controller.document()->canvasWidth(), width0);
    }
    program.stop();
}

TEST(CanvasSizeX11, MenuDialogResizesTheCanvas) {
    programX11::expectSessionPasses("CanvasSizeX11Session.MenuDialogResizesTheCanvas",
                                    "CANVAS_SIZE_SESSION");
}
