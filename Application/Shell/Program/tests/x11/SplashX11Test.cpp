#include "Application/Dialogs/Win32/TpWin32SplashDialog.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct SplashSeen {
    uint32_t templateId = 0;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool okVisible = true;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

SplashSeen gSplashSeen;

} // namespace

// The program started as a user starts it: the splash shows its picture
// over the main window, 700 x 560 with no button, and goes by itself.
TEST(SplashX11Session, TheSplashShowsItsPictureAtStartUp) {
    if (!std::getenv("SPLASH_SESSION"))
        GTEST_SKIP() << "only as the session of the splash test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qsplash"));
    platSetDialogIdleHook([](HWND dialog, uint32_t id) {
        gSplashSeen.templateId = id;
        gSplashSeen.okVisible =
            IsWindowVisible(GetDlgItem(dialog, TpWin32SplashDialog::kOk)) != FALSE;
        // What the display shows once the picture has been drawn.
        programX11::pumpDialogUntil(dialog, [&] {
            gSplashSeen.pixels.clear();
            (void)platSnapshotWindow(dialog, &gSplashSeen.pixels, &gSplashSeen.width,
                                     &gSplashSeen.height);
            return gSplashSeen.width > 10 && (gSplashSeen.at(10, 10) & 0xFFFFFF) == 0x1c2a44u;
        });
    });
    ASSERT_NO_FATAL_FAILURE(program.launch([] { TpStartupOptions::instance().splash = true; }));
    platSetDialogIdleHook(nullptr);
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        EXPECT_EQ(gSplashSeen.templateId, 5100u);
        EXPECT_FALSE(gSplashSeen.okVisible);
        ASSERT_EQ(gSplashSeen.width, 700);
        ASSERT_EQ(gSplashSeen.height, 560);
        // The picture's night-blue sheet, its lower band and the pale line
        // across that band, each well inside its shape.
        EXPECT_EQ(gSplashSeen.at(10, 10) & 0xFFFFFF, 0x1c2a44u);
        EXPECT_EQ(gSplashSeen.at(350, 540) & 0xFFFFFF, 0x26395cu);
        EXPECT_EQ(gSplashSeen.at(350, 498) & 0xFFFFFF, 0xf2efe6u);
        programX11::keepSnapshotOnFailure(window, program.folder(), "splash");
    }
    program.stop();
}

TEST(SplashX11, TheSplashShowsItsPictureAtStartUp) {
    programX11::expectSessionPasses("SplashX11Session.TheSplashShowsItsPictureAtStartUp",
                                    "SPLASH_SESSION");
}
