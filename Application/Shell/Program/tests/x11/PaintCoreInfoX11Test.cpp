/*
 * Drives the PaintCore Info window in the running program through real menu choices and clicks,
 * and checks it twice: by the text its controls hold and by the pixels they draw. The session test
 * does the work only when its environment variable is set; the plain test at the end names that
 * session and variable, so the two strings there must match the session's. The helpers read one
 * control at a time, and the pixel reader serves both the ink count and the before-and-after
 * comparison of the update count.
 */
#include "Application/Dialogs/TpPaintCoreInfoController.h"
#include "Application/Dialogs/Win32/TpWin32PaintCoreInfoDialog.h"
#include "Application/Dialogs/Win32/TpWinPaintCoreInfoController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string itemText(HWND dialog, int id) {
    char16_t text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// The top byte is cleared so that two pictures compare by colour alone. The snapshot's result is
// not checked: an empty picture simply counts as no ink.
std::vector<uint32_t> paintCoreInfoPixelsOf(HWND window) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    (void)platSnapshotWindow(window, &pixels, &w, &h);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Pixels darker than the face: the text a static shows.
int inkOf(HWND item) {
    int ink = 0;
    // Brightness runs from 0 to 765, so a limit of 200 counts dark text and leaves out a light
    // face.
    for (uint32_t p : paintCoreInfoPixelsOf(item))
        ink += programX11::brightnessOf(p) < 200;
    return ink;
}

} // namespace

// With the recording switch set, Help > "PaintCore Info" opens the window
// with the cache's numbers written in; a click on "Force Update" redraws
// the count of updates from 1 to 2. Without the switch the item is not in
// the menu.
TEST(PaintCoreInfoX11Session, HelpMenuOpensTheWindowAndForceUpdateCounts) {
    if (!std::getenv("PAINTCORE_INFO_SESSION"))
        GTEST_SKIP() << "only as the session of the paint core window test";
    // Set before the launch, so that the program already has it when it starts.
    setenv("KLV_ACTION", "1", 1);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpcinfo"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        EXPECT_EQ(currentPaintCoreInfo(), nullptr);
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Help", u"PaintCore Info"));
        programX11::settleProgramUntil([] { return currentPaintCoreInfo() != nullptr; });
        auto* info = dynamic_cast<TpWinPaintCoreInfoController*>(currentPaintCoreInfo());
        ASSERT_NE(info, nullptr);
        HWND dialog = info->dialog().getHwnd();
        ASSERT_NE(dialog, nullptr);
        using Dialog = TpWin32PaintCoreInfoDialog;
        HWND count = GetDlgItem(dialog, Dialog::kUpdateCount);
        // A visible window may not have painted yet. Waiting for ink keeps the first drawing of
        // "1" from passing later as the redraw.
        programX11::settleProgramUntil([&] { return IsWindowVisible(dialog) && inkOf(count) > 0; });
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(itemText(dialog, Dialog::kUpdateCount), u"1");
        const std::u16string ratio = itemText(dialog, Dialog::kHitRatio);
        ASSERT_FALSE(ratio.empty());
        EXPECT_EQ(ratio.back(), u'%');
        EXPECT_EQ(itemText(dialog, Dialog::kCacheSize).back(), u'K');
        EXPECT_EQ(itemText(dialog, Dialog::kPagedOut), u"###");

        const std::vector<uint32_t> one = paintCoreInfoPixelsOf(count);
        EXPECT_GT(inkOf(count), 0);
        programX11::clickItemCentre(GetDlgItem(dialog, Dialog::kForceUpdate));
        // The control's text can change before it is painted, so both are waited for. The outcome
        // is not used here; the checks below show which of the two failed.
        programX11::settleProgramUntil([&] {
            return itemText(dialog, Dialog::kUpdateCount) == u"2" &&
                   paintCoreInfoPixelsOf(count) != one;
        });
        EXPECT_EQ(itemText(dialog, Dialog::kUpdateCount), u"2");
        EXPECT_NE(paintCoreInfoPixelsOf(count), one) << "the count was not drawn again";
        programX11::keepSnapshotOnFailure(dialog, program.folder(), "paintcore-info");
    }
    // The window handles and the controller pointer have gone out of scope by now, so none is used
    // after shutdown.
    program.stop();
    EXPECT_EQ(currentPaintCoreInfo(), nullptr) << "shutdown leaves the window";
}

TEST(PaintCoreInfoX11, HelpMenuOpensTheWindowAndForceUpdateCounts) {
    programX11::expectSessionPasses(
        "PaintCoreInfoX11Session.HelpMenuOpensTheWindowAndForceUpdateCounts",
        "PAINTCORE_INFO_SESSION");
}
