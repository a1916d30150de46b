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

#include <algorithm>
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

namespace {

// What a cell of the anchor grid shows, read as an arrow code: 0 the anchor
// (window colour, no arrow), 5 a blank face, else the keypad direction in
// which its arrow points, read from where its ink lies heavier (the head)
// against the middle of the ink's own extent.
int shownArrowCode(HWND cell) {
    RECT r;
    GetWindowRect(cell, &r);
    const programX11::WindowPixels shown = programX11::screenPixelsOver(r);
    if (shown.width < 8 || shown.height < 8)
        return -1;
    // Inside the cell's one-pixel frame.
    int count = 0, minX = shown.width, maxX = -1, minY = shown.height, maxY = -1;
    double sumX = 0, sumY = 0;
    for (int y = 2; y < shown.height - 2; ++y)
        for (int x = 2; x < shown.width - 2; ++x)
            if (programX11::brightnessOf(shown.at(x, y)) < 3 * 110) {
                ++count;
                sumX += x;
                sumY += y;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (count < 4) {
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        const uint32_t rgb = (uint32_t(GetRValue(window)) << 16) |
                             (uint32_t(GetGValue(window)) << 8) | uint32_t(GetBValue(window));
        return (shown.at(shown.width / 2, shown.height / 2) & 0xFFFFFFu) == rgb ? 0 : 5;
    }
    const double offX = sumX / count - (minX + maxX) / 2.0;
    const double offY = sumY / count - (minY + maxY) / 2.0;
    const int dx = offX > 0.35 ? 1 : offX < -0.35 ? -1 : 0;
    const int dy = offY > 0.35 ? 1 : offY < -0.35 ? -1 : 0;
    if (dx == 0 && dy == 0)
        return -1;
    return 3 * (dy + 1) + (dx + 1) + 1;
}

std::vector<int> shownArrowCodes(HWND dialog) {
    std::vector<int> codes;
    for (int id = 1008; id <= 1016; ++id)
        codes.push_back(shownArrowCode(GetDlgItem(dialog, id)));
    return codes;
}

} // namespace

// The running program's Canvas Size dialog: around the anchor every
// neighbouring cell shows an arrow pointing away from it (the sides where
// canvas is added); clicking another anchor moves the arrows with it.
TEST(CanvasSizeX11Session, AnchorArrowsFollowTheAnchor) {
    if (!std::getenv("CANVAS_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the canvas size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qarrows"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);

        struct Step {
            int clicked; // 0: as the dialog opens
            std::vector<int> codes;
        };
        static const std::vector<Step> steps = {
            {0, {1, 2, 3, 4, 0, 6, 7, 8, 9}},
            {1016, {5, 5, 5, 5, 1, 2, 5, 4, 0}},
            {1008, {0, 6, 5, 8, 9, 5, 5, 5, 5}},
            {1011, {2, 3, 5, 0, 6, 5, 8, 9, 5}},
        };
        static std::vector<std::vector<int>> seen;
        static bool ended = false;
        seen.clear();
        ended = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            if (id != 2500)
                return;
            for (const Step& step : steps) {
                if (step.clicked)
                    programX11::clickItemCentre(GetDlgItem(dialog, step.clicked));
                (void)programX11::pumpDialogUntil(
                    dialog, [&] { return shownArrowCodes(dialog) == step.codes; }, 5.0);
                seen.push_back(shownArrowCodes(dialog));
            }
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
            ended = true;
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Canvas Si&ze..."));
        programX11::settleProgramUntil([&] { return ended && platModalDialogDepth() == 0; },
                                       20.0);
        platSetDialogIdleHook(nullptr);
        ASSERT_EQ(seen.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].clicked);
            EXPECT_EQ(seen[i], steps[i].codes);
        }
    }
    program.stop();
}

TEST(CanvasSizeX11, AnchorArrowsFollowTheAnchor) {
    programX11::expectSessionPasses("CanvasSizeX11Session.AnchorArrowsFollowTheAnchor",
                                    "CANVAS_SIZE_SESSION");
}
