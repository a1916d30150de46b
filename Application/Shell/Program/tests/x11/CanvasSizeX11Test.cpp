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
            programX11::tapKey(VK_END);
            for (int i = 0; i < 8; ++i)
                programX11::tapKey(VK_BACK);
            for (char digit : std::to_string(wanted))
                programX11::tapKey(UINT(digit));
            // The width list: inches, one row below pixels.
            programX11::tapKey(VK_TAB);
            programX11::tapKey(VK_DOWN);
            programX11::clickItemCentre(GetDlgItem(dialog, 1008));
            programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Canvas Si&ze..."));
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
