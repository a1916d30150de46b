/*
 * Drives the running program through its image size dialog and checks the canvas afterwards. The
 * session test installs a hook that works the dialog while it is open and records what it finds in
 * a shared struct; the expectations are checked after the menu call has returned and the canvas
 * has changed. The hook has to be installed before the menu item is chosen. The session test skips
 * itself unless its environment variable is set, and the plain test at the end hands that variable
 * and the session's name to the session runner.
 */
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pixels of the item darker than a grey text: the digits of an enabled
// field, none once it is greyed.
int imageSizeDarkPixelsOf(HWND item) {
    std::vector<uint32_t> pixels;
    int w = 0;
    int h = 0;
    // A failed snapshot yields -1, which fails both kinds of check made on the count: more than
    // 10, and exactly 0.
    if (!platSnapshotWindow(item, &pixels, &w, &h))
        return -1;
    int dark = 0;
    // Brightness is the sum of three channels, 765 for white: a grey of 49 a channel sums to 147
    // and counts, one of 50 sums to 150 and does not.
    for (uint32_t p : pixels)
        dark += programX11::brightnessOf(p) < 150;
    return dark;
}

} // namespace

// The running program: Image > "Image Size..." chosen with the mouse; in
// the dialog "Resample image" unticked (the pixel fields grey out) and
// ticked again, percent chosen for the pixel width by key, 50 typed, OK.
// The canvas is resampled to half its sides, and Ctrl+Z gives the old size
// back.
TEST(ImageSizeX11Session, MenuDialogResamplesTheCanvas) {
    if (!std::getenv("IMAGE_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the image size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qimage"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);
        // Taken before the dialog opens, as the base for both the halved size and the undone one.
        const int32_t width0 = controller.document()->canvasWidth();
        const int32_t height0 = controller.document()->canvasHeight();

        // The hook only records: a fatal assertion inside it would return before OK is clicked.
        // The starting values fail the later checks if the hook never runs.
        struct Seen {
            uint32_t templateId = 0;
            int darkEnabled = -1;
            int darkGreyed = -1;
            int darkAgain = -1;
            bool resampleOff = false;
            bool resampleOn = false;
            bool focusBeside = false;
        };
        // Static, so that the hook can reach it without capturing it; reset next because a static
        // keeps its values when the test is repeated in one process.
        static Seen seen;
        seen = Seen();
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            using programX11::clickItemCentre;
            using programX11::pumpDialogUntil;
            using programX11::tapKey;
            seen.templateId = id;
            HWND pixelWidth = GetDlgItem(dialog, 1001);
            seen.darkEnabled = imageSizeDarkPixelsOf(pixelWidth);
            clickItemCentre(GetDlgItem(dialog, 1014));
            seen.resampleOff = pumpDialogUntil(dialog, [&] {
                return !IsDlgButtonChecked(dialog, 1014) && !IsWindowEnabled(pixelWidth);
            });
            // The condition never holds, so this pumps messages for the whole time limit and lets
            // the greyed field repaint before it is counted.
            pumpDialogUntil(
                dialog, [] { return false; }, 0.2);
            seen.darkGreyed = imageSizeDarkPixelsOf(pixelWidth);
            clickItemCentre(GetDlgItem(dialog, 1014));
            seen.resampleOn = pumpDialogUntil(dialog, [&] {
                return IsDlgButtonChecked(dialog, 1014) && IsWindowEnabled(pixelWidth);
            });
            pumpDialogUntil(
                dialog, [] { return false; }, 0.2);
            seen.darkAgain = imageSizeDarkPixelsOf(pixelWidth);
            // Percent is the first row of the pixel width's list; choosing
            // it hands the focus to the field beside it.
            SetFocus(GetDlgItem(dialog, 1002));
            tapKey(VK_HOME);
            // The keys that follow go to whatever has the focus, so the field must have it first.
            seen.focusBeside = pumpDialogUntil(dialog, [&] { return GetFocus() == pixelWidth; });
            // The caret goes behind the last digit, so that eight backspaces clear up to eight
            // characters and 50 replaces the old value instead of joining it.
            tapKey(VK_END);
            for (int i = 0; i < 8; ++i)
                tapKey(VK_BACK);
            tapKey('5');
            tapKey('0');
            clickItemCentre(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Image S&ize..."));
        programX11::settleProgramUntil(
            [&] { return controller.document()->canvasWidth() != width0; }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(seen.templateId, 2600u);
        EXPECT_TRUE(seen.resampleOff);
        EXPECT_TRUE(seen.resampleOn);
        EXPECT_TRUE(seen.focusBeside);
        EXPECT_GT(seen.darkEnabled, 10);
        EXPECT_EQ(seen.darkGreyed, 0);
        EXPECT_GT(seen.darkAgain, 10);
        // Odd sides round up: 1001 gives 501, 1000 gives 500. Only the width was typed, so the
        // height check also holds the dialog to keeping the proportions.
        EXPECT_EQ(controller.document()->canvasWidth(), (width0 + 1) / 2);
        EXPECT_EQ(controller.document()->canvasHeight(), (height0 + 1) / 2);

        programX11::pressChord({VK_CONTROL, 'Z'});
        programX11::settleProgramUntil(
            [&] { return controller.document()->canvasWidth() == width0; }, 5.0);
        EXPECT_EQ(controller.document()->canvasWidth(), width0);
        EXPECT_EQ(controller.document()->canvasHeight(), height0);
    }
    program.stop();
}

TEST(ImageSizeX11, MenuDialogResamplesTheCanvas) {
    programX11::expectSessionPasses("ImageSizeX11Session.MenuDialogResamplesTheCanvas",
                                    "IMAGE_SIZE_SESSION");
}
